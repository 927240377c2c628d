import com.sun.jdi.AbsentInformationException;
import com.sun.jdi.Bootstrap;
import com.sun.jdi.Location;
import com.sun.jdi.LocalVariable;
import com.sun.jdi.Method;
import com.sun.jdi.ReferenceType;
import com.sun.jdi.StackFrame;
import com.sun.jdi.VirtualMachine;
import com.sun.jdi.connect.Connector;
import com.sun.jdi.connect.LaunchingConnector;
import com.sun.jdi.event.BreakpointEvent;
import com.sun.jdi.event.ClassPrepareEvent;
import com.sun.jdi.event.Event;
import com.sun.jdi.event.EventSet;
import com.sun.jdi.event.VMDeathEvent;
import com.sun.jdi.event.VMDisconnectEvent;
import com.sun.jdi.request.BreakpointRequest;
import com.sun.jdi.request.ClassPrepareRequest;
import com.sun.jdi.request.EventRequest;
import com.sun.jdi.request.EventRequestManager;
import java.io.BufferedReader;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * A debugger's walk through a program: it runs the program under the debugger interface, stops
 * once at every line of every method of the chosen classes that the run reaches, and there reads
 * all visible variables at once, as a debugger's "locals" command does. "lines" counts the
 * breakpoints set: the first line of every method, every line of the methods that ran.
 *
 * Arguments: the program's class path, its main class, then class name patterns ("app.*") of the
 * classes to walk. Prints the program's output with "out: " before each line, one "FAIL" line per
 * stop whose variables could not be read, and finally
 * "lines L stops S variables V failures F without-table T".
 */
public class LocalsWalk {
    private int lines;
    private int stops;
    private int variables;
    private int failures;
    private int withoutTable;
    private final Set<Method> entries = new HashSet<>();

    public static void main(String[] args) throws Exception {
        new LocalsWalk().run(args[0], args[1], List.of(args).subList(2, args.length));
    }

    private void run(String classPath, String mainClass, List<String> patterns) throws Exception {
        LaunchingConnector launcher = Bootstrap.virtualMachineManager().defaultConnector();
        Map<String, Connector.Argument> arguments = launcher.defaultArguments();
        arguments.get("main").setValue(mainClass);
        arguments.get("options").setValue("-cp \"" + classPath + "\"");
        VirtualMachine vm = launcher.launch(arguments);
        List<Thread> readers = List.of(echo(vm.process().getInputStream()), echo(vm.process().getErrorStream()));
        EventRequestManager requests = vm.eventRequestManager();
        for (String pattern : patterns) {
            ClassPrepareRequest prepare = requests.createClassPrepareRequest();
            prepare.addClassFilter(pattern);
            prepare.setSuspendPolicy(EventRequest.SUSPEND_ALL);
            prepare.enable();
        }
        for (boolean running = true; running;) {
            EventSet events = vm.eventQueue().remove();
            for (Event event : events) {
                if (event instanceof ClassPrepareEvent) {
                    setBreakpoints(requests, ((ClassPrepareEvent) event).referenceType());
                } else if (event instanceof BreakpointEvent) {
                    BreakpointEvent stop = (BreakpointEvent) event;
                    readLocals(stop);
                    if (entries.add(stop.location().method())) enterMethod(requests, stop.location().method());
                } else if (event instanceof VMDeathEvent || event instanceof VMDisconnectEvent) {
                    running = false;
                }
            }
            if (running) events.resume();
        }
        for (Thread reader : readers) reader.join();
        System.out.println("lines " + lines + " stops " + stops + " variables " + variables + " failures " + failures
                + " without-table " + withoutTable);
    }

    // A breakpoint at the first line of every method; the method's other lines get theirs when it
    // is first entered, so that methods the run never calls cost one breakpoint only.
    private void setBreakpoints(EventRequestManager requests, ReferenceType type) {
        for (Method method : type.methods()) {
            List<Location> locations = lineLocations(method);
            if (!locations.isEmpty()) setBreakpoint(requests, locations.get(0));
        }
    }

    private void enterMethod(EventRequestManager requests, Method method) {
        List<Location> locations = lineLocations(method);
        for (Location location : locations.subList(Math.min(1, locations.size()), locations.size())) {
            setBreakpoint(requests, location);
        }
    }

    private static List<Location> lineLocations(Method method) {
        try {
            return method.allLineLocations();
        } catch (AbsentInformationException e) {
            return List.of();
        }
    }

    // Each breakpoint is reported once.
    private void setBreakpoint(EventRequestManager requests, Location location) {
        BreakpointRequest breakpoint = requests.createBreakpointRequest(location);
        breakpoint.addCountFilter(1);
        breakpoint.setSuspendPolicy(EventRequest.SUSPEND_EVENT_THREAD);
        breakpoint.enable();
        ++lines;
    }

    private void readLocals(BreakpointEvent event) {
        ++stops;
        Location where = event.location();
        List<LocalVariable> visible = new ArrayList<>();
        try {
            StackFrame frame = event.thread().frame(0);
            visible = frame.visibleVariables();
            variables += frame.getValues(visible).size();
        } catch (AbsentInformationException e) {
            ++withoutTable;
        } catch (Exception e) {
            ++failures;
            StringBuilder names = new StringBuilder();
            for (LocalVariable variable : visible) names.append(' ').append(variable.name()).append(':').append(variable.signature());
            System.out.println("FAIL " + where.declaringType().name() + "." + where.method().name()
                    + where.method().signature() + " at " + where.codeIndex() + " (line " + where.lineNumber() + "):"
                    + names + " -> " + e);
        }
    }

    private static Thread echo(InputStream stream) {
        Thread reader = new Thread(() -> {
            try (BufferedReader in = new BufferedReader(new InputStreamReader(stream, StandardCharsets.UTF_8))) {
                for (String line; (line = in.readLine()) != null;) {
                    synchronized (System.out) {
                        System.out.println("out: " + line);
                    }
                }
            } catch (Exception e) {
                System.out.println("out: (unreadable: " + e + ")");
            }
        });
        reader.start();
        return reader;
    }
}
