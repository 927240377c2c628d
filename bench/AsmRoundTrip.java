// The peer's round trip, for bench/compare.sh: every class is read with the ObjectWeb ASM library's
// ClassReader and written again with a fresh ClassWriter (every structure parsed and encoded anew,
// as classtool roundtrip does with our model).
//
//   java -cp asm.jar:DIR AsmRoundTrip process LIST
//       reads each file named in LIST (one path a line), round-trips it once and prints the count;
//       the caller times the whole process.
//   java -cp asm.jar:DIR AsmRoundTrip throughput LIST [WARM_SECONDS] [MEASURED_PASSES]
//       loads every file into memory, round-trips the whole set until WARM_SECONDS have passed (the
//       JIT compiler's warm-up), then times MEASURED_PASSES more passes and prints
//       "asm_mb_per_s <MB/s>" (MB = 10^6 bytes of input class files).

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.objectweb.asm.ClassReader;
import org.objectweb.asm.ClassWriter;

public final class AsmRoundTrip {
    private static long sink;

    private static byte[] roundTrip(byte[] bytes) {
        ClassReader reader = new ClassReader(bytes);
        ClassWriter writer = new ClassWriter(0);
        reader.accept(writer, 0);
        return writer.toByteArray();
    }

    private static List<Path> readList(String listFile) throws IOException {
        List<Path> paths = new ArrayList<>();
        for (String line : Files.readAllLines(Path.of(listFile))) {
            if (!line.isEmpty()) paths.add(Path.of(line));
        }
        return paths;
    }

    private static long pass(List<byte[]> classes) {
        long written = 0;
        for (byte[] bytes : classes) written += roundTrip(bytes).length;
        return written;
    }

    public static void main(String[] args) throws IOException {
        if (args.length < 2) {
            System.err.println("usage: AsmRoundTrip process|throughput LIST [WARM_SECONDS] [MEASURED_PASSES]");
            System.exit(2);
        }
        List<Path> paths = readList(args[1]);
        if (args[0].equals("process")) {
            long written = 0;
            for (Path path : paths) written += roundTrip(Files.readAllBytes(path)).length;
            System.out.println("classes " + paths.size() + " written " + written);
            return;
        }
        double warmSeconds = args.length > 2 ? Double.parseDouble(args[2]) : 10;
        int passes = args.length > 3 ? Integer.parseInt(args[3]) : 10;
        List<byte[]> classes = new ArrayList<>();
        long input = 0;
        for (Path path : paths) {
            byte[] bytes = Files.readAllBytes(path);
            classes.add(bytes);
            input += bytes.length;
        }
        long warmEnd = System.nanoTime() + (long) (warmSeconds * 1e9);
        while (System.nanoTime() < warmEnd) sink += pass(classes);
        long start = System.nanoTime();
        for (int i = 0; i < passes; ++i) sink += pass(classes);
        double seconds = (System.nanoTime() - start) / 1e9;
        System.out.printf("asm_classes %d%n", classes.size());
        System.out.printf("asm_mb_per_s %.1f%n", input * (double) passes / seconds / 1e6);
        if (sink == 42) System.out.println();  // keeps the results alive
    }
}
