import java.lang.reflect.Field;
import java.lang.reflect.Modifier;

// Prints "NAME value" for every int constant of the ASM library's opcode classes: the public
// Opcodes interface and the package-private Constants class, which adds the forms ASM's visitors
// never take (ldc_w, ldc2_w, the xload_n and xstore_n forms, wide, goto_w, jsr_w).
public class AsmOpcodes {
    public static void main(String[] args) throws Exception {
        for (String name : new String[] {"org.objectweb.asm.Opcodes", "org.objectweb.asm.Constants"}) {
            for (Field field : Class.forName(name).getDeclaredFields()) {
                int modifiers = field.getModifiers();
                if (!Modifier.isStatic(modifiers) || field.getType() != int.class) continue;
                field.setAccessible(true);
                System.out.println(field.getName() + " " + field.getInt(null));
            }
        }
    }
}
