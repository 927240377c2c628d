#pragma once
// A JDI client, compiled with javac in the test, that loads a class in a debuggee without running
// any of its code and prints, for every line location of every method, where a debugger puts it:
// in the class's default stratum, in the stratum "Orig", and by default again once the debugger
// has chosen "Orig" with setDefaultStratum.

#include <map>
#include <string>

namespace vel::test {

inline const std::map<std::string, std::string> kStrataProbeSource = {
    {"probe/StrataProbe.java", R"(package probe;
import com.sun.jdi.*;
import com.sun.jdi.connect.*;
import com.sun.jdi.event.*;
import com.sun.jdi.request.*;
import java.util.*;

// Arguments: the class path of the debuggee, its main class, the class to look at.
public class StrataProbe {
    static String where(Location location, String stratum) {
        String source;
        try {
            source = stratum == null ? location.sourceName() : location.sourceName(stratum);
        } catch (AbsentInformationException e) {
            source = "absent";
        }
        int line = stratum == null ? location.lineNumber() : location.lineNumber(stratum);
        return source + ":" + line;
    }

    public static void main(String[] args) throws Exception {
        LaunchingConnector connector = Bootstrap.virtualMachineManager().defaultConnector();
        Map<String, Connector.Argument> arguments = connector.defaultArguments();
        arguments.get("main").setValue(args[1]);
        arguments.get("options").setValue("-Xverify:all -cp " + args[0]);
        VirtualMachine vm = connector.launch(arguments);
        ClassPrepareRequest request = vm.eventRequestManager().createClassPrepareRequest();
        request.addClassFilter(args[2]);
        request.setSuspendPolicy(EventRequest.SUSPEND_ALL);
        request.enable();
        ReferenceType type = null;
        while (type == null) {
            EventSet events = vm.eventQueue().remove();
            for (Event event : events) {
                if (event instanceof ClassPrepareEvent) type = ((ClassPrepareEvent) event).referenceType();
                if (event instanceof VMDeathEvent || event instanceof VMDisconnectEvent) {
                    System.out.println("never loaded " + args[2]);
                    System.exit(1);
                }
            }
            if (type == null) events.resume();
        }
        System.out.println("strata " + type.defaultStratum() + " " + new TreeSet<>(type.availableStrata()));
        List<Location> locations = new ArrayList<>();
        for (Method method : type.methods()) {
            if (method.isAbstract() || method.isNative()) continue;
            locations.addAll(method.allLineLocations("Java", null));
        }
        List<String> lines = new ArrayList<>();
        for (Location location : locations) {
            lines.add(location.method().name() + location.method().signature() + " " + location.codeIndex() + " " +
                      where(location, null) + " " + where(location, "Orig"));
        }
        vm.setDefaultStratum("Orig");
        for (int i = 0; i < locations.size(); i++) {
            System.out.println("at " + lines.get(i) + " " + where(locations.get(i), null));
        }
        vm.exit(0);
    }
}
)"},
};

}  // namespace vel::test
