import java.io.IOException;
import java.io.PrintWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Enumeration;
import java.util.List;
import java.util.TreeMap;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import org.objectweb.asm.ClassReader;
import org.objectweb.asm.ClassWriter;
import org.objectweb.asm.Opcodes;
import org.objectweb.asm.tree.AbstractInsnNode;
import org.objectweb.asm.tree.ClassNode;
import org.objectweb.asm.tree.FrameNode;
import org.objectweb.asm.tree.InsnList;
import org.objectweb.asm.tree.InsnNode;
import org.objectweb.asm.tree.MethodNode;
import org.objectweb.asm.tree.VarInsnNode;

// Makes mutants of real classes: one small change to one method per mutant, written with the
// class's frames and maxima as they were (nothing is recomputed), so that some mutants are refused
// by the JVM's verifier and some are not.
//
//   Mutator OUT CLASSES_PER_INPUT MODE INPUT...
//
// INPUT is a jar, a folder of classes or a class file; of each, CLASSES_PER_INPUT classes spread
// over its sorted names are taken. With MODE "all", every mutation that applies is made for every
// method; with "old" the same on each class made a class of version 49 without its frames (classes
// that need a later version, interfaces and those with invokedynamic, are left out), and the class
// unchanged is a mutant of kind "none"; otherwise one per method, the kinds taken in turn. OUT gets
// m<N>.class and manifest.txt, one line per mutant: N, kind, class name, method name and
// descriptor.
public class Mutator {
    interface Mutation {
        // Changes the method; false when it does not apply.
        boolean apply(MethodNode method);
    }

    static final String[] KINDS = {
        "iload-fload", "checkcast-removed", "pop-at-start", "ireturn-areturn", "loads-swapped", "nop-inserted",
        "frame-removed", "iconst-aconst_null", "dup-removed", "max_stack-lowered", "istore-astore",
        "local-index-raised", "invokevirtual-invokestatic", "goto-to-start",
    };

    static List<AbstractInsnNode> real(InsnList list) {
        List<AbstractInsnNode> out = new ArrayList<>();
        for (AbstractInsnNode node : list) if (node.getOpcode() >= 0) out.add(node);
        return out;
    }

    static AbstractInsnNode first(MethodNode method, int opcode) {
        for (AbstractInsnNode node : method.instructions) if (node.getOpcode() == opcode) return node;
        return null;
    }

    static boolean isLoad(int opcode) { return opcode >= Opcodes.ILOAD && opcode <= Opcodes.ALOAD; }

    static boolean mutate(String kind, MethodNode method) {
        InsnList code = method.instructions;
        switch (kind) {
            case "iload-fload": {
                AbstractInsnNode node = first(method, Opcodes.ILOAD);
                if (node == null) return false;
                code.set(node, new VarInsnNode(Opcodes.FLOAD, ((VarInsnNode) node).var));
                return true;
            }
            case "checkcast-removed": {
                AbstractInsnNode node = first(method, Opcodes.CHECKCAST);
                if (node == null) return false;
                code.remove(node);
                return true;
            }
            case "pop-at-start":
                code.insert(new InsnNode(Opcodes.POP));
                return true;
            case "ireturn-areturn": {
                AbstractInsnNode node = first(method, Opcodes.IRETURN);
                if (node == null) return false;
                code.set(node, new InsnNode(Opcodes.ARETURN));
                return true;
            }
            case "loads-swapped": {
                List<AbstractInsnNode> nodes = real(code);
                for (int i = 0; i + 1 < nodes.size(); i++) {
                    AbstractInsnNode a = nodes.get(i), b = nodes.get(i + 1);
                    if (isLoad(a.getOpcode()) && isLoad(b.getOpcode()) && a.getNext() == b) {
                        code.remove(a);
                        code.insert(b, a);
                        return true;
                    }
                }
                return false;
            }
            case "nop-inserted": {
                List<AbstractInsnNode> nodes = real(code);
                code.insertBefore(nodes.get(nodes.size() / 2), new InsnNode(Opcodes.NOP));
                return true;
            }
            case "frame-removed": {
                for (AbstractInsnNode node : code) {
                    if (node instanceof FrameNode) {
                        code.remove(node);
                        return true;
                    }
                }
                return false;
            }
            case "iconst-aconst_null": {
                for (AbstractInsnNode node : code) {
                    if (node.getOpcode() >= Opcodes.ICONST_0 && node.getOpcode() <= Opcodes.ICONST_5) {
                        code.set(node, new InsnNode(Opcodes.ACONST_NULL));
                        return true;
                    }
                }
                return false;
            }
            case "dup-removed": {
                AbstractInsnNode node = first(method, Opcodes.DUP);
                if (node == null) return false;
                code.remove(node);
                return true;
            }
            case "max_stack-lowered":
                if (method.maxStack == 0) return false;
                method.maxStack--;
                return true;
            case "istore-astore": {
                AbstractInsnNode node = first(method, Opcodes.ISTORE);
                if (node == null) return false;
                code.set(node, new VarInsnNode(Opcodes.ASTORE, ((VarInsnNode) node).var));
                return true;
            }
            case "local-index-raised": {
                for (AbstractInsnNode node : code) {
                    if (isLoad(node.getOpcode()) && ((VarInsnNode) node).var + 1 < method.maxLocals) {
                        ((VarInsnNode) node).var++;
                        return true;
                    }
                }
                return false;
            }
            case "invokevirtual-invokestatic": {
                AbstractInsnNode node = first(method, Opcodes.INVOKEVIRTUAL);
                if (node == null) return false;
                org.objectweb.asm.tree.MethodInsnNode call = (org.objectweb.asm.tree.MethodInsnNode) node;
                code.set(node, new org.objectweb.asm.tree.MethodInsnNode(Opcodes.INVOKESTATIC, call.owner, call.name,
                                                                         call.desc, false));
                return true;
            }
            case "goto-to-start": {
                List<AbstractInsnNode> nodes = real(code);
                AbstractInsnNode last = nodes.get(nodes.size() - 1);
                org.objectweb.asm.tree.LabelNode start = new org.objectweb.asm.tree.LabelNode();
                code.insert(start);
                code.insertBefore(last, new org.objectweb.asm.tree.JumpInsnNode(Opcodes.GOTO, start));
                return true;
            }
            default:
                return false;
        }
    }

    static TreeMap<String, byte[]> classesOf(Path input) throws IOException {
        TreeMap<String, byte[]> classes = new TreeMap<>();
        if (Files.isDirectory(input)) {
            try (Stream<Path> files = Files.walk(input)) {
                for (Path file : (Iterable<Path>) files::iterator) {
                    if (file.toString().endsWith(".class")) classes.put(input.relativize(file).toString(), Files.readAllBytes(file));
                }
            }
        } else if (input.toString().endsWith(".class")) {
            classes.put(input.getFileName().toString(), Files.readAllBytes(input));
        } else {
            try (ZipFile zip = new ZipFile(input.toFile())) {
                for (Enumeration<? extends ZipEntry> e = zip.entries(); e.hasMoreElements();) {
                    ZipEntry entry = e.nextElement();
                    String name = entry.getName();
                    if (name.endsWith(".class") && !name.startsWith("META-INF/") && !name.endsWith("module-info.class")) {
                        classes.put(name, zip.getInputStream(entry).readAllBytes());
                    }
                }
            }
        }
        return classes;
    }

    // The class as version 49 without frames; null when it needs a later version.
    static byte[] downgraded(byte[] bytes) {
        ClassNode node = new ClassNode();
        new ClassReader(bytes).accept(node, ClassReader.SKIP_FRAMES);
        if ((node.access & Opcodes.ACC_INTERFACE) != 0) return null;
        for (MethodNode method : node.methods) {
            for (AbstractInsnNode insn : method.instructions) {
                if (insn.getOpcode() == Opcodes.INVOKEDYNAMIC) return null;
                if (insn instanceof org.objectweb.asm.tree.LdcInsnNode) {
                    Object constant = ((org.objectweb.asm.tree.LdcInsnNode) insn).cst;
                    if (constant instanceof org.objectweb.asm.Handle || constant instanceof org.objectweb.asm.ConstantDynamic
                        || (constant instanceof org.objectweb.asm.Type
                            && ((org.objectweb.asm.Type) constant).getSort() == org.objectweb.asm.Type.METHOD)) {
                        return null;
                    }
                }
            }
        }
        node.version = Opcodes.V1_5;
        node.nestHostClass = null;
        node.nestMembers = null;
        ClassWriter writer = new ClassWriter(0);
        node.accept(writer);
        return writer.toByteArray();
    }

    public static void main(String[] args) throws Exception {
        Path out = Paths.get(args[0]);
        int perInput = Integer.parseInt(args[1]);
        boolean old = args[2].equals("old");
        boolean allKinds = old || args[2].equals("all");
        Files.createDirectories(out);
        int count = 0;
        int turn = 0;
        try (PrintWriter manifest = new PrintWriter(Files.newBufferedWriter(out.resolve("manifest.txt")))) {
            for (int a = 3; a < args.length; a++) {
                List<byte[]> all = new ArrayList<>(classesOf(Paths.get(args[a])).values());
                int step = Math.max(1, all.size() / Math.max(1, perInput));
                for (int c = 0; c < all.size(); c += step) {
                    byte[] original = all.get(c);
                    if (old) {
                        original = downgraded(original);
                        if (original == null) continue;
                        Files.write(out.resolve("m" + count + ".class"), original);
                        manifest.println(count + "\tnone\t" + new ClassReader(original).getClassName() + "\t-");
                        count++;
                    }
                    ClassNode probe = new ClassNode();
                    new ClassReader(original).accept(probe, 0);
                    for (int m = 0; m < probe.methods.size(); m++) {
                        if (probe.methods.get(m).instructions.size() == 0) continue;
                        for (int k = 0; k < KINDS.length; k++) {
                            String kind = KINDS[(turn + k) % KINDS.length];
                            ClassNode node = new ClassNode();
                            new ClassReader(original).accept(node, 0);
                            MethodNode method = node.methods.get(m);
                            if (!mutate(kind, method)) continue;
                            byte[] bytes;
                            try {
                                ClassWriter writer = new ClassWriter(0);
                                node.accept(writer);
                                bytes = writer.toByteArray();
                            } catch (RuntimeException e) {
                                continue;
                            }
                            Files.write(out.resolve("m" + count + ".class"), bytes);
                            manifest.println(count + "\t" + kind + "\t" + node.name + "\t" + method.name + method.desc);
                            count++;
                            if (!allKinds) break;
                        }
                        turn++;
                    }
                }
            }
        }
    }
}
