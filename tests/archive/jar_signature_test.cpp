// Signed jars: the signature is found, and taking it off (its files and the manifest's digests)
// lets the JVM load a jar whose class changed, which it refuses while the stale signature stays.

#include <gtest/gtest.h>

#include <algorithm>

#include "archive/jar_signature.h"
#include "archive_test_support.h"

namespace vel {
namespace {

namespace fs = std::filesystem;

// Each character becomes one byte, line endings included, so the manifests below reach the
// function exactly as they are spelled.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
// The inverse of Bytes. Results are compared as text so that a failure prints readable manifests
// and not lists of numbers.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// One manifest and the exact text that must be left of it, compared as a whole so that line
// endings and empty lines count too.
struct ManifestCase {
    const char* name;
    const char* manifest;
    const char* without_digests;
};

// The cases fix these rules: the main section is left alone, even a digest in it. In the other
// sections digest attributes go, whatever their case, together with their continuation lines. A
// section left with nothing but its name goes entirely, while one with another attribute stays:
// "Name: b, X: 1, SHA-256-Digest: z" keeps its first two lines. LF, CRLF and CR endings stay as
// they were.
const ManifestCase kManifests[] = {
    {"SectionsOfDigestsOnly",
     "Manifest-Version: 1.0\nCreated-By: 17 (Debian)\n\nName: p/A.class\nSHA-256-Digest: abc=\n\nName: p/B.class\n"
     "SHA-256-Digest: def=\n\n",
     "Manifest-Version: 1.0\nCreated-By: 17 (Debian)\n\n"},
    {"OtherAttributesKeptWithCrLf",
     "Manifest-Version: 1.0\r\nMain-Class: Main\r\n\r\nName: p/A.class\r\nSHA-256-Digest: abc=\r\nSealed: true\r\n\r\n",
     "Manifest-Version: 1.0\r\nMain-Class: Main\r\n\r\nName: p/A.class\r\nSealed: true\r\n\r\n"},
    {"ContinuationLines",
     "Manifest-Version: 1.0\n\nName: com/example/a/very/long/package/name/that/goes/past/seventy-two/by\n tes/Some.c"
     "lass\nSHA-256-Digest: 47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=\n\nName: p/B.class\nImplementation-Title: "
     "a title long enough to be broken at seventy-two bytes by \n the jar tool\nSHA1-Digest: 2jmj7l5rSw0yVb/vlWAYkK/Y"
     "Bwk=\n\n",
     "Manifest-Version: 1.0\n\nName: p/B.class\nImplementation-Title: a title long enough to be broken at seventy-two "
     "bytes by \n the jar tool\n\n"},
    {"BrokenDigestValue", "Manifest-Version: 1.0\n\nName: a\nSHA-512-Digest: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n bbbb\nX-Kept: y\n\n",
     "Manifest-Version: 1.0\n\nName: a\nX-Kept: y\n\n"},
    {"MainSectionKeptAsItIs", "Manifest-Version: 1.0\nX-Build-Digest: 1\n\nName: a\nMD5-Digest: x\nsha-256-digest: y\n\n",
     "Manifest-Version: 1.0\nX-Build-Digest: 1\n\n"},
    {"CrLineEndings", "Manifest-Version: 1.0\r\rName: a\rSHA-256-Digest: y\r\r", "Manifest-Version: 1.0\r\r"},
    {"NoSectionsNoFinalNewline", "Manifest-Version: 1.0\nMain-Class: Main", "Manifest-Version: 1.0\nMain-Class: Main"},
    {"LastSectionWithoutEmptyLine", "Manifest-Version: 1.0\n\nName: a\nSHA-256-Digest: y\n\nName: b\nX: 1\nSHA-256-Digest: z\n",
     "Manifest-Version: 1.0\n\nName: b\nX: 1\n"},
};

class ManifestWithoutDigestsTest : public testing::TestWithParam<ManifestCase> {};

// This works on bytes alone, so it needs neither an archive nor a JDK.
TEST_P(ManifestWithoutDigestsTest, DropsOnlyTheDigests) {
    EXPECT_EQ(Text(ManifestWithoutDigests(Bytes(GetParam().manifest))), GetParam().without_digests);
}

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Manifests, ManifestWithoutDigestsTest, testing::ValuesIn(kManifests),
                         [](const auto& info) { return std::string(info.param.name); });

// The program jar signed with a new key by the JDK's keytool and jarsigner.
fs::path SignedJar(const test::ProgramJar& program, const fs::path& dir) {
    // The key store lives in the caller's temporary folder, so the key goes away with the test's
    // other files.
    fs::path keystore = dir / "keys.p12";
    fs::path signed_jar = dir / "signed.jar";
    // The distinguished name and passwords are given as arguments because keytool would otherwise
    // ask for them. When the tool is not found in the JDK, its bare name is left to the search
    // path.
    test::CommandResult key = test::RunCommand({test::JdkTool("keytool").value_or("keytool"), "-genkeypair", "-keystore",
                                                keystore.string(), "-storetype", "PKCS12", "-storepass", "secret1",
                                                "-keypass", "secret1", "-alias", "mykey", "-dname", "CN=Test",
                                                "-keyalg", "RSA", "-keysize", "2048", "-validity", "30"});
    // ASSERT can be used only in functions returning void, so a failure is recorded here and the
    // function goes on.
    EXPECT_EQ(key.exit_code, 0) << key.output;
    // With -signedjar the result goes to a new file and the program jar stays unsigned. The alias,
    // in capitals, names the signature files, hence MYKEY in the test below.
    test::CommandResult sign = test::RunCommand({test::JdkTool("jarsigner").value_or("jarsigner"), "-keystore",
                                                 keystore.string(), "-storepass", "secret1", "-signedjar",
                                                 signed_jar.string(), program.jar.string(), "mykey"});
    EXPECT_EQ(sign.exit_code, 0) << sign.output;
    return signed_jar;
}

// One signed jar is saved twice with the same changed class, first with its signature and then
// without it, so the signature accounts for the different outcome.
TEST(JarSignatureTest, AChangedSignedJarLoadsOnlyWithoutItsSignature) {
    VEL_REQUIRE_JDK();
    test::TempDir dir;
    test::ProgramJar program = test::MakeProgramJar(dir.path());
    ASSERT_EQ(program.error, "");
    ArchiveError error;
    auto unsigned_jar = Archive::Open(program.jar, &error);
    ASSERT_TRUE(unsigned_jar) << error.reason;
    // The unsigned jar has a manifest too, so a manifest alone must not count as a signature.
    EXPECT_FALSE(FindJarSignature(*unsigned_jar));

    fs::path signed_path = SignedJar(program, dir.path());
    auto archive = Archive::Open(signed_path, &error);
    ASSERT_TRUE(archive) << error.reason;
    auto signature = FindJarSignature(*archive);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->signers, std::vector<std::string>{"MYKEY"});
    std::vector<std::string> files;
    for (std::size_t index : signature->files) files.push_back(archive->Entries()[index].name);
    // Sorting frees the comparison from the order in which the signature files were found.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"META-INF/MYKEY.RSA", "META-INF/MYKEY.SF"}));
    EXPECT_EQ(signature->manifest, archive->Find("META-INF/MANIFEST.MF"));

    // The same changes serve both saves. The stale jar must be written before the removal of the
    // signature is added to them.
    ArchiveChanges changes = test::ChangedGreeting(*archive);

    // With the stale signature the JVM refuses the changed class.
    fs::path stale = dir.path() / "stale.jar";
    ASSERT_TRUE(WriteArchive(*archive, changes, stale, &error)) << error.reason;
    test::CommandResult refused = test::RunJava({"-cp", stale.string(), "Main"});
    // A failed start alone could have other causes, so the output must also name the exception.
    EXPECT_NE(refused.exit_code, 0);
    EXPECT_NE(refused.output.find("SecurityException"), std::string::npos) << refused.output;

    // Without it the jar runs, and only the digests left the manifest.
    ASSERT_TRUE(RemoveJarSignature(*archive, *signature, changes, &error)) << error.reason;
    fs::path saved = dir.path() / "saved.jar";
    // The changes now hold the new class as well as what taking off the signature added.
    ASSERT_TRUE(WriteArchive(*archive, changes, saved, &error)) << error.reason;
    test::CommandResult run = test::RunJava({"-Xverify:all", "-cp", saved.string(), "Main"});
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.output, std::string(test::kChangedGreeting) + "\n");
    // An independent tool confirms the result: leftover signature files would keep it from calling
    // the jar unsigned.
    test::CommandResult verify = test::RunCommand({test::JdkTool("jarsigner").value_or("jarsigner"), "-verify", saved.string()});
    EXPECT_NE(verify.output.find("jar is unsigned"), std::string::npos) << verify.output;

    auto reopened = Archive::Open(saved, &error);
    ASSERT_TRUE(reopened) << error.reason;
    EXPECT_FALSE(FindJarSignature(*reopened));
    // The manifest's index belongs to the signed archive. Entries were removed in the saved one,
    // so there it is looked up by name.
    auto signed_manifest = archive->Read(*signature->manifest, &error);
    auto saved_manifest = reopened->Read(*reopened->Find("META-INF/MANIFEST.MF"), &error);
    ASSERT_TRUE(signed_manifest && saved_manifest);
    // jarsigner adds a section of one digest per entry after the main section, which stays.
    std::string main_section = Text(*signed_manifest).substr(0, Text(*signed_manifest).find("\r\n\r\n") + 4);
    // This shows that the signed manifest did hold digests; otherwise the equality below would
    // prove nothing about their removal. The + 4 above keeps the CRLF pair that ends the main
    // section.
    EXPECT_NE(Text(*signed_manifest).find("SHA-256-Digest"), std::string::npos);
    EXPECT_EQ(Text(*saved_manifest), main_section);
}

}  // namespace
}  // namespace vel
