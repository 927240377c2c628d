package walk;

import java.io.Closeable;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.Iterator;
import java.util.List;
import java.util.Map;
import java.util.function.Function;
import java.util.function.IntBinaryOperator;
import java.util.function.Supplier;

// Code shapes whose local variables a debugger must read at every line after the restoration:
// loops, try/catch/finally, switches, lambdas, nested classes, slots reused with other types,
// longs and doubles beside ints, values that only some paths assign.
public class Program {
    enum Colour { RED, GREEN, BLUE }

    interface Shape { double area(); }

    static final class Square implements Shape {
        private final double side;
        Square(double side) { this.side = side; }
        public double area() { double a = side * side; return a; }
    }

    class Counter {
        private int count;
        int add(int by) {
            int before = count;
            count += by;
            return before;
        }
    }

    static class Resource implements Closeable {
        final String name;
        Resource(String name) { this.name = name; }
        public void close() { System.out.println("closed " + name); }
    }

    private int field = 3;

    Program() {}

    Program(int start, String label) {
        this();
        int doubled = start * 2;
        field = doubled + label.length();
    }

    static int loops(int n) {
        int sum = 0;
        for (int i = 0; i < n; i++) {
            for (int j = i; j > 0; j /= 2) sum += j;
        }
        int k = n;
        while (k > 0) {
            sum ^= k;
            k -= 3;
        }
        do {
            sum++;
            k++;
        } while (k < 2);
        outer:
        for (int a = 0; a < n; a++) {
            for (int b = 0; b < n; b++) {
                if (a * b > n) break outer;
                if ((a + b) % 2 == 0) continue outer;
                sum += a - b;
            }
        }
        return sum;
    }

    static String tries(int x) {
        String result = "start";
        try {
            if (x < 0) throw new IllegalArgumentException("negative " + x);
            int quotient = 10 / x;
            result = "quotient " + quotient;
        } catch (ArithmeticException e) {
            String message = e.getMessage();
            result = "arithmetic " + message;
        } catch (IllegalArgumentException | IllegalStateException e) {
            result = "illegal " + e.getMessage().length();
        } finally {
            long stamp = x * 1000L;
            result = result + " at " + stamp;
        }
        try {
            try {
                Object o = x > 1 ? "text" : null;
                result += o.toString();
            } finally {
                result += "!";
            }
        } catch (NullPointerException e) {
            result += "(null)";
        }
        return result;
    }

    static int returnsInFinally(int x) {
        int count = 0;
        try {
            count = x * 2;
            if (count > 10) return count;
            count++;
        } finally {
            count--;
            System.out.println("finally " + count);
        }
        return count;
    }

    static String withResources(String name) throws Exception {
        try (Resource r = new Resource(name); Resource s = new Resource(name + "2")) {
            String both = r.name + s.name;
            return both.toUpperCase();
        }
    }

    static String switches(int i, String s, Colour c, char ch) {
        String out;
        switch (i) {
            case 0: out = "zero"; break;
            case 1: out = "one"; break;
            case 2:
            case 3: out = "few"; break;
            default: out = "many";
        }
        switch (i * 1000) {
            case -5000: out += "-"; break;
            case 1000: out += "k"; break;
            case 1000000: out += "M"; break;
            default: break;
        }
        switch (s) {
            case "alpha": { int len = s.length(); out += len; break; }
            case "beta": { double half = s.length() / 2.0; out += half; break; }
            default: { long big = s.hashCode() * 7L; out += big; }
        }
        switch (c) {
            case RED: out += "r"; break;
            case GREEN: { float g = 0.5f; out += g; break; }
            default: out += c.ordinal();
        }
        switch (ch) {
            case 'a': out += 'A'; break;
            case 'z': out += 'Z'; break;
            default: out += ch;
        }
        return out;
    }

    // One slot holds an int, then a long (two slots), then an object, then a double.
    static String reusedSlots(int n) {
        String out = "";
        {
            int a = n + 1;
            int b = a * 2;
            out += a + b;
        }
        {
            long wide = n * 100000L;
            out += wide;
        }
        {
            String text = "n" + n;
            int after = text.length();
            out += text + after;
        }
        {
            double d = n / 3.0;
            float f = (float) d;
            out += d + f;
        }
        return out;
    }

    // A variable that some paths assign and others do not, and one assigned on every path.
    static int partlyAssigned(boolean flag, int n) {
        int always;
        if (flag) {
            always = n;
        } else {
            always = -n;
        }
        if (n > 2) {
            int onlyHere = n * n;
            always += onlyHere;
        }
        Object maybe = null;
        if (flag) maybe = "set";
        int length = maybe == null ? 0 : maybe.toString().length();
        return always + length;
    }

    static int lambdas(List<String> words) {
        int base = words.size();
        Function<String, Integer> plusBase = w -> {
            int len = w.length();
            return len + base;
        };
        IntBinaryOperator max = Math::max;
        Supplier<String> first = () -> words.isEmpty() ? "" : words.get(0);
        int best = 0;
        for (String w : words) best = max.applyAsInt(best, plusBase.apply(w));
        Runnable anonymous = new Runnable() {
            int runs;
            public void run() {
                String local = first.get();
                runs += local.length();
                System.out.println("anonymous " + runs);
            }
        };
        anonymous.run();
        return best;
    }

    static long locals(int n) {
        class Local {
            long twice(long v) {
                long r = v * 2;
                return r;
            }
        }
        Local local = new Local();
        long total = 0;
        for (long v = 0; v < n; v++) total += local.twice(v);
        return total;
    }

    int synchronizedWork(int by) {
        int before;
        synchronized (this) {
            before = field;
            field += by;
        }
        return before;
    }

    static double arrays(double[] values, int[][] grid) {
        double sum = 0;
        for (double v : values) sum += v;
        for (int[] row : grid) {
            for (int cell : row) sum += cell;
        }
        Map<String, List<Integer>> groups = new HashMap<>();
        for (int i = 0; i < values.length; i++) {
            String key = values[i] > 2 ? "big" : "small";
            groups.computeIfAbsent(key, unused -> new ArrayList<>()).add(i);
        }
        Iterator<String> keys = groups.keySet().iterator();
        while (keys.hasNext()) sum += keys.next().length();
        return sum;
    }

    static int recursion(int n) {
        if (n <= 1) return 1;
        int smaller = recursion(n - 1);
        return n * smaller;
    }

    public static void main(String[] args) throws Exception {
        Program program = new Program(4, "label");
        Counter counter = program.new Counter();
        for (int i = 0; i < 3; i++) counter.add(i);
        Shape shape = new Square(1.5);
        System.out.println("loops " + loops(7));
        for (int x : new int[] {-1, 0, 2, 5}) System.out.println("tries " + tries(x));
        System.out.println("finally " + returnsInFinally(3) + " " + returnsInFinally(7));
        System.out.println("resources " + withResources("r"));
        for (int i = 0; i < 4; i++) {
            Colour colour = Colour.values()[i % 3];
            System.out.println("switch " + switches(i, i % 2 == 0 ? "alpha" : i == 1 ? "beta" : "gamma", colour, "azq".charAt(i % 3)));
        }
        System.out.println("reused " + reusedSlots(5));
        System.out.println("partly " + partlyAssigned(true, 3) + " " + partlyAssigned(false, 1));
        System.out.println("lambdas " + lambdas(Arrays.asList("one", "three", "seven")));
        System.out.println("locals " + locals(4));
        System.out.println("synchronized " + program.synchronizedWork(2) + " " + program.field);
        System.out.println("arrays " + arrays(new double[] {1.0, 2.5, 3.5}, new int[][] {{1, 2}, {3}}));
        System.out.println("recursion " + recursion(5) + " area " + shape.area() + " count " + counter.count);
        System.out.println("arguments " + args.length);
    }
}
