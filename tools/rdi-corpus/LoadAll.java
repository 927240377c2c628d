// Loads, links (with the verifier when the JVM runs with -Xverify:all) and initialises each class
// named in a list file, and prints one line per class: "OK name" or "FAIL name: reason". Ends with
// "DONE" so that the caller can tell a finished run from a JVM that could not start.
//
// Usage: java -Xverify:all LoadAll LIST [CLASSPATH]
//   With CLASSPATH (a path-separated list of folders and jars), the classes are loaded by a loader
//   of their own over it, so that the classes under test are never found through the application
//   class path first. Without it they are loaded through the system class loader (classes of the
//   JDK's modules, patched in with --patch-module).

import java.io.File;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

public final class LoadAll {
    public static void main(String[] args) throws Exception {
        List<String> names = Files.readAllLines(Paths.get(args[0]));
        ClassLoader loader = ClassLoader.getSystemClassLoader();
        if (args.length > 1) {
            List<URL> urls = new ArrayList<>();
            for (String entry : args[1].split(File.pathSeparator)) {
                if (!entry.isEmpty()) urls.add(new File(entry).toURI().toURL());
            }
            loader = new URLClassLoader(urls.toArray(new URL[0]), ClassLoader.getPlatformClassLoader());
        }
        StringBuilder out = new StringBuilder();
        for (String name : names) {
            if (name.isEmpty()) continue;
            try {
                Class.forName(name, true, loader);
                out.append("OK ").append(name).append('\n');
            } catch (Throwable failure) {
                String reason = String.valueOf(failure).replace('\n', ' ');
                out.append("FAIL ").append(name).append(": ").append(reason).append('\n');
            }
        }
        System.out.print(out);
        System.out.println("DONE");
        System.out.flush();
        // Classes that were initialised may have started threads that would keep the JVM alive.
        Runtime.getRuntime().halt(0);
    }
}
