import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import org.objectweb.asm.ClassWriter;
import org.objectweb.asm.Label;
import org.objectweb.asm.MethodVisitor;
import org.objectweb.asm.Opcodes;

// Writes old/Subroutines.class below the folder OUT: a class of version 49 whose finally blocks
// are subroutines (jsr and ret), as compilers wrote them before version 50. The callers keep
// locals of different types around the call, which the subroutine does not touch.
//
//   Subroutines OUT
public class Subroutines implements Opcodes {
    public static void main(String[] args) throws Exception {
        ClassWriter writer = new ClassWriter(0);
        writer.visit(V1_5, ACC_PUBLIC | ACC_SUPER, "old/Subroutines", null, "java/lang/Object", null);

        MethodVisitor init = writer.visitMethod(ACC_PUBLIC, "<init>", "()V", null, null);
        init.visitCode();
        init.visitVarInsn(ALOAD, 0);
        init.visitMethodInsn(INVOKESPECIAL, "java/lang/Object", "<init>", "()V", false);
        init.visitInsn(RETURN);
        init.visitMaxs(1, 1);
        init.visitEnd();

        // static int pick(boolean b): local 1 is an int on one path and a String on the other.
        MethodVisitor pick = writer.visitMethod(ACC_PUBLIC | ACC_STATIC, "pick", "(Z)I", null, null);
        pick.visitCode();
        Label otherwise = new Label(), subroutine = new Label();
        pick.visitVarInsn(ILOAD, 0);
        pick.visitJumpInsn(IFEQ, otherwise);
        pick.visitInsn(ICONST_1);
        pick.visitVarInsn(ISTORE, 1);
        pick.visitJumpInsn(JSR, subroutine);
        pick.visitVarInsn(ILOAD, 1);
        pick.visitInsn(IRETURN);
        pick.visitLabel(otherwise);
        pick.visitLdcInsn("text");
        pick.visitVarInsn(ASTORE, 1);
        pick.visitJumpInsn(JSR, subroutine);
        pick.visitVarInsn(ALOAD, 1);
        pick.visitMethodInsn(INVOKEVIRTUAL, "java/lang/String", "length", "()I", false);
        pick.visitInsn(IRETURN);
        pick.visitLabel(subroutine);
        pick.visitVarInsn(ASTORE, 2);
        pick.visitInsn(ICONST_5);
        pick.visitVarInsn(ISTORE, 3);
        pick.visitVarInsn(RET, 2);
        pick.visitMaxs(1, 4);
        pick.visitEnd();

        // static void guarded(): try { System.gc(); } finally { Thread.yield(); }
        MethodVisitor guarded = writer.visitMethod(ACC_PUBLIC | ACC_STATIC, "guarded", "()V", null, null);
        guarded.visitCode();
        Label start = new Label(), end = new Label(), handler = new Label(), fin = new Label();
        guarded.visitTryCatchBlock(start, end, handler, null);
        guarded.visitLabel(start);
        guarded.visitMethodInsn(INVOKESTATIC, "java/lang/System", "gc", "()V", false);
        guarded.visitLabel(end);
        guarded.visitJumpInsn(JSR, fin);
        guarded.visitInsn(RETURN);
        guarded.visitLabel(handler);
        guarded.visitVarInsn(ASTORE, 0);
        guarded.visitJumpInsn(JSR, fin);
        guarded.visitVarInsn(ALOAD, 0);
        guarded.visitInsn(ATHROW);
        guarded.visitLabel(fin);
        guarded.visitVarInsn(ASTORE, 1);
        guarded.visitMethodInsn(INVOKESTATIC, "java/lang/Thread", "yield", "()V", false);
        guarded.visitVarInsn(RET, 1);
        guarded.visitMaxs(1, 2);
        guarded.visitEnd();

        writer.visitEnd();
        Path file = Paths.get(args[0], "old", "Subroutines.class");
        Files.createDirectories(file.getParent());
        Files.write(file, writer.toByteArray());
    }
}
