import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

//   VerifyJudge CLASS_PATH LIST
//
// Lets the JVM judge class files: each line of the file LIST is "<class name> <file>", and each
// class is defined from its file in a fresh loader and linked without running its static
// initializer. The fresh loader also defines the other classes it needs from the class path in the
// first argument (those of the JDK come from the platform), so that the class shares a runtime
// package with its package-private neighbours as it would in its jar. One line is printed for
// each: "OK", or the error's class, the first line of its message and the code offset it names.
public class VerifyJudge {
    static final Pattern OFFSET = Pattern.compile("@(\\d+)");

    static final class OneClassLoader extends ClassLoader {
        private final URLClassLoader classPath;
        private final String name;
        private final byte[] bytes;

        OneClassLoader(URLClassLoader classPath, String name, byte[] bytes) {
            super(ClassLoader.getPlatformClassLoader());
            this.classPath = classPath;
            this.name = name;
            this.bytes = bytes;
        }

        @Override
        protected Class<?> loadClass(String wanted, boolean resolve) throws ClassNotFoundException {
            synchronized (getClassLoadingLock(wanted)) {
                Class<?> done = findLoadedClass(wanted);
                if (done != null) return done;
                if (wanted.equals(name)) return defineClass(wanted, bytes, 0, bytes.length);
                URL found = classPath.findResource(wanted.replace('.', '/') + ".class");
                if (found != null) {
                    try (java.io.InputStream in = found.openStream()) {
                        byte[] other = in.readAllBytes();
                        return defineClass(wanted, other, 0, other.length);
                    } catch (java.io.IOException e) {
                        throw new ClassNotFoundException(wanted, e);
                    }
                }
                return super.loadClass(wanted, resolve);
            }
        }
    }

    public static void main(String[] args) throws Exception {
        List<URL> urls = new ArrayList<>();
        for (String part : args[0].split(":")) if (!part.isEmpty()) urls.add(Paths.get(part).toUri().toURL());
        URLClassLoader classPath = new URLClassLoader(urls.toArray(new URL[0]), null);
        StringBuilder out = new StringBuilder();
        for (String line : Files.readAllLines(Path.of(args[1]))) {
            int space = line.indexOf(' ');
            String name = line.substring(0, space);
            byte[] bytes = Files.readAllBytes(Path.of(line.substring(space + 1)));
            out.append(Judge(new OneClassLoader(classPath, name, bytes), name)).append('\n');
        }
        System.out.print(out);
    }

    static String Judge(ClassLoader loader, String name) {
        try {
            Class<?> loaded = Class.forName(name, false, loader);
            // Linking (and so verification) happens before reflection hands out the methods.
            loaded.getDeclaredMethods();
            return "OK";
        } catch (Throwable t) {
            String message = String.valueOf(t.getMessage());
            Matcher offset = OFFSET.matcher(message);
            String first = message.split("\n", 2)[0];
            return t.getClass().getName() + "\t" + first + "\t" + (offset.find() ? offset.group(1) : "-");
        }
    }
}
