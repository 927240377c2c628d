/*
 * Supplies verifier tests with material to work on: Java sources held as text, the class folders
 * of a JDK module, and a loader for single class files. The sources are plain data, and nothing
 * here compiles them. JdkBaseFolders does its extraction on the first call and hands out the same
 * list afterwards, while LoadClass keeps nothing between calls and gives each caller an object of
 * its own.
 */
#include "verify_fixtures.h"

namespace vel::test {

// Each key is the source's path relative to a source root; it must agree with the package and the
// public class inside, or javac rejects the file. Item extends Base, so the two have to be
// compiled together. Run without arguments, main prints "20 2 6", then
// "x!ClassCastException!alpha[alpha, beta, seven]", "4.0 119.0", "one 155 2" and "dc". The 155
// comes from nested(9): rows 0 to 7 count 28, row 8 counts 7 before 8 * 7 = 56 passes 50 and
// leaves both loops, and reading 'x' adds 120.
const std::map<std::string, std::string> kVariedProgram = {
    {"p/Base.java",
     "package p;\n"
     "public abstract class Base implements Comparable<Base> {\n"
     "  protected final long id;\n"
     "  protected Base(long id) { this.id = id; }\n"
     "  public abstract double weight();\n"
     "  public int compareTo(Base other) { return Long.compare(id, other.id); }\n"
     "}\n"},
    {"p/Item.java",
     "package p;\n"
     "import java.util.*;\n"
     "import java.util.function.*;\n"
     "public class Item extends Base implements Cloneable {\n"
     "  private final String name;\n"
     "  private double[] weights;\n"
     "  public Item(String name) { this(name.length(), name); }\n"
     "  public Item(long id, String name) { super(id > 0 ? id : -id); this.name = name == null ? \"?\" : name;\n"
     "    weights = new double[] {1.5, 2.5}; }\n"
     "  public double weight() { double sum = 0; for (double w : weights) sum += w; return sum; }\n"
     "  public static int classify(int code) {\n"
     "    switch (code) { case 1: return 10; case 2: case 3: return 20; case 100: return 30; default: return -1; }\n"
     "  }\n"
     "  public static int sparse(String s) {\n"
     "    switch (s) { case \"a\": return 1; case \"bb\": return 2; default: return s.length(); }\n"
     "  }\n"
     "  public static long sum(int[][] grid) {\n"
     "    long total = 0L;\n"
     "    for (int[] row : grid) { int i = 0; while (i < row.length) { total += row[i++]; if (total > 1000) break; } }\n"
     "    return total;\n"
     "  }\n"
     "  public static String guarded(Object o) {\n"
     "    StringBuilder out = new StringBuilder();\n"
     "    try { out.append(((String) o).trim()); }\n"
     "    catch (ClassCastException | NullPointerException e) { out.append(e.getClass().getSimpleName()); }\n"
     "    finally { out.append('!'); }\n"
     "    return out.toString();\n"
     "  }\n"
     "  public static <T extends Comparable<T>> T max(List<T> items) {\n"
     "    T best = null;\n"
     "    for (T item : items) if (best == null || item.compareTo(best) > 0) best = item;\n"
     "    return best;\n"
     "  }\n"
     "  public static List<String> names(List<Item> items) {\n"
     "    List<String> out = new ArrayList<>();\n"
     "    items.stream().filter(i -> i.weight() > 1).map(i -> i.name).forEach(out::add);\n"
     "    Supplier<Item> make = () -> new Item(7, \"seven\");\n"
     "    out.add(make.get().name);\n"
     "    return out;\n"
     "  }\n"
     "  public synchronized Object copy() throws CloneNotSupportedException {\n"
     "    Item copy = (Item) super.clone();\n"
     "    copy.weights = weights.clone();\n"
     "    return copy;\n"
     "  }\n"
     "  public static double mixed(long a, double b, float c, short d, byte e, char f, boolean g) {\n"
     "    long[] la = {a, a * 2}; float[] fa = new float[3]; fa[0] = c; byte[] ba = {e}; char[] ca = {f};\n"
     "    boolean[] za = {g}; short[] sa = {d};\n"
     "    Object[][] grid = new String[2][3];\n"
     "    double r = g ? a + b : b - c;\n"
     "    r += la[1] + fa[0] + ba[0] + ca[0] + sa[0] + (za[0] ? 1 : 0) + grid.length;\n"
     "    return r;\n"
     "  }\n"
     "  public static Comparable<?> pick(boolean which) {\n"
     "    Comparable<?> c = which ? Integer.valueOf(1) : \"one\";\n"
     "    return c;\n"
     "  }\n"
     "  public static int nested(int n) {\n"
     "    int count = 0;\n"
     "    outer: for (int i = 0; i < n; i++) {\n"
     "      for (int j = 0; j < n; j++) { if (j == i) continue outer; if (i * j > 50) break outer; count++; }\n"
     "    }\n"
     "    try (java.io.StringReader r = new java.io.StringReader(\"x\")) { count += r.read(); }\n"
     "    catch (java.io.IOException e) { throw new IllegalStateException(e); }\n"
     "    return count;\n"
     "  }\n"
     "  static class Node<T> { T value; Node<T> next; Node(T value, Node<T> next) { this.value = value; this.next = next; } }\n"
     "  public static <T> int length(Node<T> node) { int n = 0; while (node != null) { n++; node = node.next; } return n; }\n"
     "  public static void main(String[] args) throws Exception {\n"
     "    Item a = new Item(\"alpha\"); Item b = new Item(3, \"beta\");\n"
     "    System.out.println(classify(2) + \" \" + sparse(\"bb\") + \" \" + sum(new int[][] {{1, 2}, {3}}));\n"
     "    System.out.println(guarded(\" x \") + guarded(3) + ((Item) max(Arrays.<Base>asList(a, b))).name + names(Arrays.asList(a, b)));\n"
     "    System.out.println(((Item) a.copy()).weight() + \" \" + mixed(1, 2, 3, (short) 4, (byte) 5, 'c', true));\n"
     "    System.out.println(pick(false) + \" \" + nested(9) + \" \" + length(new Node<>(1, new Node<>(2, null))));\n"
     "    System.out.println(new StringBuilder(args.length > 0 ? \"ab\" : \"cd\").reverse());\n"
     "  }\n"
     "}\n"},
};

// The returned reference stays valid until the statics are destroyed at process exit, so callers
// may hold on to it without copying. The extraction is costly enough to share, and callers must
// treat the extracted files as read-only because other tests see the same ones.
const std::vector<std::filesystem::path>& JdkBaseFolders() {
    static TempDir dir;  // kept for the process: every test reads it
    // Declared after dir because the lambda needs the directory's path; statics are destroyed in
    // reverse order, so the list also goes before the directory. The language runs this
    // initialiser once even when several threads arrive together, and the others wait for it.
    static const std::vector<std::filesystem::path> folders = [] {
        std::string error;
        return ExtractJdkModules(dir.path(), {"java.base"}, &error);
    }();
    return folders;
}

// The caller owns the result. The file is read here and parsed from memory, so the parser does not
// open the path itself.
std::unique_ptr<CClassFile> LoadClass(const std::filesystem::path& path, CLogger* logger) {
    auto klass = std::make_unique<CClassFile>(logger);
    // Only the last part of the path goes along with the bytes, so out/p/Item.class is loaded
    // under the name Item.class. On failure the unique_ptr destroys the partly filled object, and
    // the caller sees null instead.
    if (!klass->LoadFromBytes(ReadBytes(path), path.filename())) return nullptr;
    return klass;
}

}  // namespace vel::test
