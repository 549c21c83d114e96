/*
 * Checks the reading of public keys, the verification of signatures and the SHA-256 helpers.
 * Signatures come from three sources: the test signer with its fresh key, the shell commands of
 * the publishing document, and fixed published vectors. The accepted cases show which spacing and
 * letter case are allowed around the hex text; the refused ones change one thing at a time in the
 * manifest, the key or the signature.
 */
#include "tools/updater/signature.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "sign_manifest.h"
#include "platform/files.h"
#include "platform/text.h"
#include "updater_test_fixture.h"

namespace torvex::update {
namespace {

// Touches only the letters a to f, which is enough for hex text.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
  }
  return text;
}

TEST(UpdateSignature, ManifestSignedByTheTestSignerVerifies) {
  torvex::testing::ManifestSigner signer;
  ASSERT_TRUE(signer.ok());
  std::vector<std::uint8_t> key;
  ASSERT_TRUE(ParsePublicKeyText("  " + signer.PublicKeyText() + "\r\n", &key));
  // The byte-order mark and the CR LF ends matter: the signature covers the raw bytes, so the
  // checks below that remove either one must fail.
  const std::string manifest = "\xEF\xBB\xBFTORVEX-UPDATE 1\r\nAppId=g\r\nVersion=1\r\n";
  const std::string sig = signer.Sign(manifest);
  EXPECT_TRUE(VerifyUpdateSignature(key, manifest, sig));
  EXPECT_TRUE(VerifyUpdateSignature(key, manifest, "\n " + Upper(sig) + "\t\n"));

  std::string changed = manifest;
  // Index 20 is the 'A' of AppId, after 3 bytes of mark, 15 characters and CR LF; the flipped bit
  // makes it '@'.
  changed[20] ^= 1;
  EXPECT_FALSE(VerifyUpdateSignature(key, changed, sig));
  EXPECT_FALSE(VerifyUpdateSignature(key, manifest.substr(3), sig));  // without the byte-order mark
  std::string without_cr = manifest;
  without_cr.erase(without_cr.find('\r'), 1);
  EXPECT_FALSE(VerifyUpdateSignature(key, without_cr, sig));
  EXPECT_FALSE(VerifyUpdateSignature(key, manifest, signer.SignDerHex(manifest)));
  // 63 bytes here and 65 in the next check, where the form needs exactly 64.
  EXPECT_FALSE(VerifyUpdateSignature(key, manifest, sig.substr(0, 126)));
  EXPECT_FALSE(VerifyUpdateSignature(key, manifest, sig + "00"));
  EXPECT_FALSE(VerifyUpdateSignature(std::vector<std::uint8_t>(key.begin(), key.end() - 1), manifest, sig));
}

// The commands docs/publishing-updates.md gives an author (openssl, as a
// Debian machine has it) make a key text and a signature that the updater
// takes, for a manifest whose signature's r or s may start with zeros.
TEST(UpdateSignature, TheDocumentsCommandsMakeAKeyAndSignaturesTheUpdaterTakes) {
  if (std::system("command -v openssl > /dev/null 2>&1") != 0) GTEST_SKIP() << "openssl is not installed";
  std::string doc;
  ASSERT_TRUE(ReadWholeFileText(TORVEX_UPDATE_DOC, &doc));
  // The first sh block of the document is the one that runs, and its marker is six characters
  // long, hence the 6 below.
  const std::size_t open = doc.find("```sh\n");
  ASSERT_NE(open, std::string::npos) << "the document has no shell block";
  const std::size_t close = doc.find("```", open + 6);
  ASSERT_NE(close, std::string::npos);
  const std::string block = doc.substr(open + 6, close - open - 6);
  ASSERT_NE(block.find("update.sig"), std::string::npos);
  const std::string folder = ::testing::TempDir() + "doc_commands";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(WriteWholeFile(folder + "/block.sh", block));
  std::vector<std::uint8_t> key;
  for (int i = 0; i < 12; ++i) {
    const std::string manifest = "TORVEX-UPDATE 1\nAppId=example.first-game\nVersion=2." + std::to_string(i) + "\n";
    ASSERT_TRUE(WriteWholeFile(folder + "/update.txt", manifest));
    // The key pair is made once, as the block's first part says; later runs sign with it.
    const std::string script = i == 0 ? "sh -e block.sh" : "sed -n '/^# Each update/,$p' block.sh | sh -e";
    // With sh -e the first failing command ends the script. Later rounds run from the line that
    // starts with "# Each update" to the end of the block, so the document must keep that line.
    // Were it lost, sh would get nothing and still return 0, but the old update.sig would then
    // fail against the new manifest.
    ASSERT_EQ(std::system(("cd '" + folder + "' && " + script + " > /dev/null 2>&1").c_str()), 0) << i;
    std::string key_text, signature;
    ASSERT_TRUE(ReadWholeFileText(folder + "/update-key.txt", &key_text));
    ASSERT_TRUE(ReadWholeFileText(folder + "/update.sig", &signature));
    ASSERT_TRUE(ParsePublicKeyText(key_text, &key)) << key_text;
    // Both numbers must be padded to 64 digits; a dropped leading zero would make the text
    // shorter.
    EXPECT_EQ(Trim(signature).size(), 128u) << signature;
    EXPECT_TRUE(VerifyUpdateSignature(key, manifest, signature)) << i << ": " << signature;
    EXPECT_FALSE(VerifyUpdateSignature(key, manifest + "\n", signature)) << "the exact bytes are signed";
  }
}

TEST(UpdateSignature, PublicKeyText) {
  const std::string digits(128, 'a');
  std::vector<std::uint8_t> key;
  EXPECT_TRUE(ParsePublicKeyText("TUPK1:" + digits + "\n", &key));
  EXPECT_EQ(key.size(), 64u);
  // A coordinate of all F digits is larger than the P-256 field prime, so this shows that the
  // parser judges the form of the text and not whether the point is on the curve.
  EXPECT_TRUE(ParsePublicKeyText(" TUPK1:" + std::string(128, 'F'), &key));
  // The last entry has 128 characters after the prefix, so its length is right and the inner space
  // alone makes it fail.
  for (const std::string& bad : {"tupk1:" + digits, "TUPK1:" + digits.substr(1), "TUPK1:" + digits + "a",
                                 "TUPK1:" + digits.substr(1) + "g", "TUPK1: " + digits.substr(1)}) {
    EXPECT_FALSE(ParsePublicKeyText(bad, &key)) << bad;
  }
}

// Published P-256 / SHA-256 vectors with signatures in the r||s form.
TEST(UpdateSignature, KnownVectors) {
  std::vector<std::uint8_t> key;
  ASSERT_TRUE(ParsePublicKeyText(
      "TUPK1:2927b10512bae3eddcfe467828128bad2903269919f7086069c8c4df6c732838"
      "c7787964eaac00e5921fb1498a60f4606766b3d9685001558d1a974e7341513e",
      &key));
  // Six ASCII characters, not hex for three bytes.
  const std::string message = "123400";
  struct Vector {
    const char* sig;
    bool valid;
  };
  // The second row also has n - s in place of s. ECDSA accepts that swap by itself, so the changed
  // r is what makes the row fail. Zero is outside the allowed range for r and s, while 1 is inside
  // it, so the row with two ones has to fail in the curve calculation.
  const Vector vectors[] = {
      {"2ba3a8be6b94d5ec80a6d9d1190a436effe50d85a1eee859b8cc6af9bd5c2e18"
       "4cd60b855d442f5b3c7b11eb6c4e0ae7525fe710fab9aa7c77a67f79e6fadd76",
       true},
      // n - r in place of r
      {"d45c5740946b2a147f59262ee6f5bc90bd01ed280528b62b3aed5fc93f06f739"
       "b329f479a2bbd0a5c384ee1493b1f5186a87139cac5df4087c134b49156847db",
       false},
      // r = 0, s = 0
      {"0000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000",
       false},
      // r = 0, s = n
      {"0000000000000000000000000000000000000000000000000000000000000000"
       "ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551",
       false},
      // r = 1, s = 1
      {"0000000000000000000000000000000000000000000000000000000000000001"
       "0000000000000000000000000000000000000000000000000000000000000001",
       false},
      // r + n: one byte too long
      {"012ba3a8bd6b94d5ed80a6d9d1190a436ebccc0833490686deac8635bcb9bf5369"
       "00b329f479a2bbd0a5c384ee1493b1f5186a87139cac5df4087c134b49156847db",
       false},
  };
  for (const Vector& v : vectors) {
    EXPECT_EQ(VerifyUpdateSignature(key, message, v.sig), v.valid) << v.sig;
  }
}

class Sha256FileTest : public testing::GameFolderTest {};

TEST_F(Sha256FileTest, HashesStringsAndFiles) {
  const std::string empty_digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
  EXPECT_EQ(Sha256Hex(""), empty_digest);
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  Put("empty.bin", "");
  // Starts at a value that is not the answer, so the 0 below proves that the function wrote it.
  std::uint64_t count = 99;
  EXPECT_EQ(Sha256FileHex(m_root + "empty.bin", &count), empty_digest);
  EXPECT_EQ(count, 0u);
  // 3,145,735 bytes, with a tail of 7 past the last full mebibyte, so reading in blocks has to
  // count a short last one.
  const std::string big(3 * 1048576 + 7, 'q');
  Put("Big.bin", big);
  // The name differs in case from the file on the disk and must still be found.
  EXPECT_EQ(Sha256FileHex(m_root + "big.BIN", &count), Sha256Hex(big));
  EXPECT_EQ(count, big.size());
  count = 5;
  EXPECT_EQ(Sha256FileHex(m_root + "missing.bin", &count), "");
  // On failure the digest is empty and the caller's count stays as it was.
  EXPECT_EQ(count, 5u);
}

}  // namespace
}  // namespace torvex::update
