// Seed classes for the class-file fuzzer: a little of everything javac emits without lambdas.
import java.io.*;
import java.util.*;

@Deprecated
public class Seeds<T extends Comparable<T>> implements Serializable, Comparable<Seeds<T>> {
    static final long L = 0x123456789ABCDEFL;
    static final double D = 2.718281828;
    static final float F = 1.5f;
    static final String S = "seed\u00e9\n";
    private final List<T> items = new ArrayList<T>();

    enum Kind { A, B, C }

    interface Visitor { void visit(Object o) throws IOException; }

    class Inner { int size() { return items.size(); } }

    public int compareTo(Seeds<T> other) { return Integer.compare(items.size(), other.items.size()); }

    int choose(int k, Kind kind) {
        switch (kind) { case A: k++; break; case B: k--; break; default: break; }
        switch (k) { case 1: return 10; case 2: return 20; case 3: return 30; default: return k; }
    }

    int sparse(int k) {
        switch (k) { case -1000: return 1; case 0: return 2; case 99999: return 3; default: return 0; }
    }

    long wide(long a) {
        long x0 = a, x1 = a + 1, x2 = a + 2, x3 = a + 3;
        int[][][] cube = new int[2][3][4];
        for (int i = 0; i < 3; i++) { x0 += i; x1 *= 2; }
        return x0 + x1 + x2 + x3 + cube.length;
    }

    synchronized String read(File f) throws IOException {
        StringBuilder b = new StringBuilder();
        try (Reader r = new FileReader(f)) {
            int c;
            while ((c = r.read()) >= 0) b.append((char) c);
        } catch (FileNotFoundException e) {
            return null;
        } finally {
            items.clear();
        }
        return b.toString();
    }

    Object anonymous() {
        return new Visitor() { public void visit(Object o) { System.out.println(o); } };
    }
}
