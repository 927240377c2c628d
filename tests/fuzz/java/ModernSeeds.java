// Seed classes for the class-file fuzzer: what a current javac emits with method handles, method
// types and dynamic call sites in the pool (lambdas, method references, string concatenation,
// records, sealed types, switch expressions) and BootstrapMethods, NestMembers, Record,
// PermittedSubclasses and MethodParameters attributes.
import java.util.*;
import java.util.function.*;

public class ModernSeeds {
    sealed interface Shape permits Square, Dot {}
    record Square(int side, String name) implements Shape {}
    record Dot() implements Shape {}

    enum Tone { LOW, HIGH }

    int field = 3;

    static int area(Shape shape) {
        return shape instanceof Square s ? s.side() * s.side() : 0;
    }

    static String tone(Tone t, String s, long l, char c) {
        String word = switch (t) { case LOW -> "low"; case HIGH -> "high"; };
        return word + "/" + s + l + c;
    }

    List<Integer> lengths(List<String> names) {
        Function<String, Integer> length = String::length;
        Supplier<List<Integer>> make = ArrayList::new;
        List<Integer> out = make.get();
        names.forEach(n -> out.add(length.apply(n) + field));
        out.sort(Comparator.naturalOrder());
        IntBinaryOperator max = Math::max;
        out.add(max.applyAsInt(1, 2));
        return out;
    }
}
