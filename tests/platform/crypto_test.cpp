// Known-answer tests of the cryptography layer (published test vectors) and
// its refusals.
#include "platform/crypto.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads two digits per byte, high half first, so "cafe" gives {0xca, 0xfe}. Nothing is validated,
// so the vectors must be well-formed hex with an even number of digits.
Bytes FromHex(std::string_view hex) {
  Bytes out;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
  };
  // Comparing i + 1 with size() keeps the empty strings of the GCM table out of the loop; size() -
  // 1 would wrap around to a huge value for them.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
  }
  return out;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }
Bytes Repeat(std::uint8_t value, std::size_t count) { return Bytes(count, value); }
// Both ends are included: Range(0x00, 0x0c) has 13 bytes. The counter is an int because `last` can
// be 0xff, where an 8-bit counter would wrap to 0 and the loop would never end.
Bytes Range(std::uint8_t first, std::uint8_t last) {
  Bytes out;
  for (int v = first; v <= last; ++v) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// Writes lower-case digits, high half first. The tests compare the result as text, so expected
// values have to be lower case as well.
std::string ToHex(const std::uint8_t* data, std::size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 15]);
  }
  return out;
}
std::string ToHex(const Bytes& data) { return ToHex(data.data(), data.size()); }

// RFC 4231 test cases 1-7. Case 5 checks only the 128-bit truncation.
TEST(CryptoTest, HmacSha256MatchesRfc4231) {
  struct Case {
    Bytes key;
    Bytes data;
    // Hex of the whole MAC, or of just its leading bytes when the published answer is truncated.
    std::string expected;
  };
  const std::string long_data =
      "This is a test using a larger than block-size key and a larger than block-size data. The key "
      "needs to be hashed before being used by the HMAC algorithm.";
  const Case cases[] = {
      {Repeat(0x0b, 20), Text("Hi There"), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {Text("Jefe"), Text("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {Repeat(0xaa, 20), Repeat(0xdd, 50), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {Range(0x01, 0x19), Repeat(0xcd, 50), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {Repeat(0x0c, 20), Text("Test With Truncation"), "a3b6167473100ee06e0c796c2955552b"},
      {Repeat(0xaa, 131), Text("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {Repeat(0xaa, 131), Text(long_data), "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
      // Empty key and message.
      {{}, {}, "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  int index = 0;
  for (const Case& c : cases) {
    // The trace counts from 0, so trace 4 is RFC case 5 and trace 7 is the empty key and message.
    SCOPED_TRACE(index++);
    std::uint8_t mac[32];
    ASSERT_TRUE(HmacSha256(c.key, c.data, mac));
    // The computed MAC has 64 digits and is cut to the length of the expected text. With 32
    // expected digits only the first 16 bytes are compared.
    EXPECT_EQ(ToHex(mac, 32).substr(0, c.expected.size()), c.expected);

    // The same through the stream, the data in uneven slices.
    HmacSha256Stream stream(c.key);
    ByteSpan rest(c.data);
    // Slices grow as 1, 4, 7, 10 and so on, capped at what is left: the 8 bytes of "Hi There" go
    // in as 1, 4 and 3. For empty data the loop never runs, so Finish must also give the right MAC
    // without a single Update.
    for (std::size_t slice = 1; !rest.empty(); slice += 3) {
      const std::size_t n = std::min(slice, rest.size());
      ASSERT_TRUE(stream.Update(rest.first(n)));
      rest = rest.subspan(n);
    }
    std::uint8_t streamed[32];
    ASSERT_TRUE(stream.Finish(streamed));
    EXPECT_EQ(0, std::memcmp(mac, streamed, 32));
    // A finished stream does not hand out a second answer.
    EXPECT_FALSE(stream.Finish(streamed));
  }
}

// RFC 5869 Appendix A, cases 1-3, plus the empty-key-material rule.
TEST(CryptoTest, HkdfSha256MatchesRfc5869) {
  struct Case {
    Bytes ikm;
    Bytes salt;
    Bytes info;
    std::string expected;
  };
  const Case cases[] = {
      {Repeat(0x0b, 22), Range(0x00, 0x0c), Range(0xf0, 0xf9),
       "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
      {Range(0x00, 0x4f), Range(0x60, 0xaf), Range(0xb0, 0xff),
       "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da32"
       "75600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
      {Repeat(0x0b, 22), {}, {}, "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
      // Empty key material hashes an empty message.
      {{}, {}, Text("info"), "9c9c026055b7e6649ec5bf9ac4b3485f38735832679e4bced420d37e18e2175541a89768abb7c07f"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(index++);
    // The expected text sets the requested length. 84 digits ask for 42 bytes, which is one
    // 32-byte SHA-256 block and 10 bytes of a second, so cutting the last block is covered too.
    Bytes out(c.expected.size() / 2);
    ASSERT_TRUE(HkdfSha256(c.ikm, c.salt, c.info, out.data(), out.size()));
    EXPECT_EQ(ToHex(out), c.expected);
  }
  // An empty salt is the same as 32 zero bytes.
  Bytes a(42), b(42);
  // HMAC pads a short key with zeros up to its 64-byte block, so no salt and 32 zero bytes lead to
  // the same extraction key.
  ASSERT_TRUE(HkdfSha256(Repeat(0x0b, 22), {}, {}, a.data(), a.size()));
  ASSERT_TRUE(HkdfSha256(Repeat(0x0b, 22), Repeat(0, 32), {}, b.data(), b.size()));
  EXPECT_EQ(a, b);
}

TEST(CryptoTest, HkdfSha256OutputLengthLimits) {
  // HKDF can expand to at most 255 blocks of 32 bytes, which is 8160. The buffer has one byte
  // more, so that the 8161 request is refused for its length alone and the last 0x55 can serve as
  // a guard.
  Bytes out(8161, 0x55);
  const Bytes ikm = Text("k"), salt = Text("s"), info = Text("i");
  EXPECT_FALSE(HkdfSha256(ikm, salt, info, out.data(), 0));
  EXPECT_FALSE(HkdfSha256(ikm, salt, info, out.data(), 8161));
  EXPECT_FALSE(HkdfSha256(ikm, salt, info, nullptr, 32));
  ASSERT_TRUE(HkdfSha256(ikm, salt, info, out.data(), 8160));
  std::uint8_t digest[32];
  // One digest over all 8160 bytes stands in for listing them, and a wrong byte in any block
  // changes it.
  ASSERT_TRUE(Sha256(ByteSpan(out.data(), 8160), digest));
  EXPECT_EQ(ToHex(digest, 32), "813255b76aa629b61a02f931fad42294020186e8b7fcc89add6e736456703a02");
  EXPECT_EQ(out[8160], 0x55);  // nothing written past the length
}

// RFC 7914 section 11.
TEST(CryptoTest, Pbkdf2Sha256MatchesRfc7914) {
  struct Case {
    std::string password;
    std::string salt;
    std::uint32_t iterations;
    std::string expected;
  };
  const Case cases[] = {
      {"passwd", "salt", 1,
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b39d77ef317c71b845"
       "b1e30bd509112041d3a19783"},
      {"Password", "NaCl", 80000,
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b51c9b3176a272bde"
       "bba1d078478f62b397f33c8d"},
      {"", "", 3, "b372796454d37ac042a195b62eeb7cfed38ddd92"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    Bytes out(c.expected.size() / 2);
    // The lengths again follow from the expected text: 128 digits need two whole SHA-256 blocks,
    // while the 40 digits of the last case need 20 bytes, less than one block.
    ASSERT_TRUE(Pbkdf2Sha256(Text(c.password), Text(c.salt), c.iterations, out.data(), out.size()));
    EXPECT_EQ(ToHex(out), c.expected);
  }
  std::uint8_t out[32];
  // Each of these calls breaks one requirement and keeps the other arguments usable: no
  // iterations, no output length, no output buffer.
  EXPECT_FALSE(Pbkdf2Sha256(Text("p"), Text("s"), 0, out, sizeof(out)));
  EXPECT_FALSE(Pbkdf2Sha256(Text("p"), Text("s"), 1, out, 0));
  EXPECT_FALSE(Pbkdf2Sha256(Text("p"), Text("s"), 1, nullptr, 32));
}

// AES-256 test cases 13-16 of the original GCM paper (McGrew and Viega).
struct GcmCase {
  std::string key, iv, plaintext, aad, ciphertext, tag;
};
// The order matters. AesGcmMatchesKnownVectors numbers its traces from 13 to match the paper, and
// AesGcmRefusesAnyChangeAndWipesOutput takes entry 3 because it is the one whose additional data
// is not empty.
const GcmCase kGcmCases[] = {
    {std::string(64, '0'), std::string(24, '0'), "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {std::string(64, '0'), std::string(24, '0'), std::string(32, '0'), "", "cea7403d4d606b6e074ec5d3baf39d18",
     "d0d1c8a799996bf0265b98b5d48ab919"},
    {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5"
     "aa0de657ba637b391aafd255",
     "",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e63"
     "93ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5"
     "aa0de657ba637b39",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e63"
     "93ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

TEST(CryptoTest, AesGcmMatchesKnownVectors) {
  int index = 13;
  for (const GcmCase& c : kGcmCases) {
    SCOPED_TRACE(index++);
    const Bytes key = FromHex(c.key), iv = FromHex(c.iv), plain = FromHex(c.plaintext), aad = FromHex(c.aad);
    const Bytes cipher = FromHex(c.ciphertext), tag = FromHex(c.tag);

    // GCM does not pad, so the output is exactly as long as the input. In the first case both are
    // empty, data() may then be null, and the calls must still succeed and produce or check the
    // tag.
    Bytes encrypted(plain.size());
    std::uint8_t made_tag[16];
    ASSERT_TRUE(AesGcmEncrypt(key.data(), iv.data(), aad, plain, encrypted.data(), made_tag));
    EXPECT_EQ(ToHex(encrypted), c.ciphertext);
    EXPECT_EQ(ToHex(made_tag, 16), c.tag);

    Bytes decrypted(cipher.size());
    ASSERT_TRUE(AesGcmDecrypt(key.data(), iv.data(), aad, cipher, tag.data(), decrypted.data()));
    EXPECT_EQ(decrypted, plain);
  }
}

TEST(CryptoTest, AesGcmRefusesAnyChangeAndWipesOutput) {
  const GcmCase& c = kGcmCases[3];
  const Bytes key = FromHex(c.key), iv = FromHex(c.iv), plain = FromHex(c.plaintext);
  const Bytes aad = FromHex(c.aad), cipher = FromHex(c.ciphertext), tag = FromHex(c.tag);
  enum Target { kTag, kCipher, kAad, kNonce, kKey };
  for (Target target : {kTag, kCipher, kAad, kNonce, kKey}) {
    SCOPED_TRACE(static_cast<int>(target));
    Bytes k = key, n = iv, a = aad, x = cipher, t = tag;
    // The reference binds to one of this pass's copies, so exactly one input differs and the
    // others stay valid. The flipped bit sits in the middle byte, for instance byte 8 of the
    // 16-byte tag or byte 6 of the 12-byte nonce.
    Bytes& changed = target == kTag ? t : target == kCipher ? x : target == kAad ? a : target == kNonce ? n : k;
    changed[changed.size() / 2] ^= 0x01;
    // The 0xee filling makes the zero check meaningful: a buffer that began as zeros would pass
    // even if the refusal had not wiped it.
    Bytes out(x.size(), 0xee);
    EXPECT_FALSE(AesGcmDecrypt(k.data(), n.data(), a, x, t.data(), out.data()));
    EXPECT_EQ(out, Bytes(x.size(), 0));  // no unauthenticated plaintext left behind
  }
  // A shortened ciphertext is refused too.
  Bytes out(cipher.size());
  // The tag covers the length and every byte of the ciphertext, so dropping just the last byte has
  // to fail.
  EXPECT_FALSE(AesGcmDecrypt(key.data(), iv.data(), aad, ByteSpan(cipher).first(cipher.size() - 1), tag.data(),
                             out.data()));
  EXPECT_FALSE(AesGcmDecrypt(key.data(), iv.data(), aad, cipher, tag.data(), nullptr));
}

TEST(CryptoTest, AesGcmNonceLengthLimits) {
  const Bytes key(32, 0x42), plain(40, 0x61);
  // 12 bytes is the usual size, which GCM uses directly in its counter block; other lengths are
  // hashed into it first. 1 and 13 exercise that second path, and 128 is the longest nonce
  // accepted.
  for (std::size_t length : {1u, 12u, 13u, 128u}) {
    SCOPED_TRACE(length);
    const Bytes nonce(length, 0x5a);
    Bytes cipher(plain.size()), tag(16), back(plain.size());
    ASSERT_TRUE(AesGcmEncryptSized(key.data(), nonce, {}, plain, cipher.data(), tag));
    ASSERT_TRUE(AesGcmDecryptSized(key.data(), nonce, {}, cipher, tag, back.data()));
    EXPECT_EQ(back, plain);
  }
  // Longer nonces are refused up front: nothing is computed or written.
  Bytes cipher(plain.size(), 0xee), tag(16, 0xee);
  // One byte over the limit. The 0xee filling must survive in both outputs, which shows that the
  // length is checked before any work is done.
  EXPECT_FALSE(AesGcmEncryptSized(key.data(), Bytes(129, 0x5a), {}, plain, cipher.data(), tag));
  EXPECT_EQ(cipher, Bytes(plain.size(), 0xee));
  EXPECT_EQ(tag, Bytes(16, 0xee));
  Bytes out(plain.size(), 0xee);
  // The output stays 0xee here, unlike after a failed tag in AesGcmDecrypt, where it is zeroed.
  // Callers cannot count on a wiped buffer when the nonce length is refused.
  EXPECT_FALSE(AesGcmDecryptSized(key.data(), Bytes(129, 0x5a), {}, cipher, tag, out.data()));
  EXPECT_EQ(out, Bytes(plain.size(), 0xee));
  EXPECT_FALSE(AesGcmDecryptSized(key.data(), Bytes(), {}, cipher, tag, out.data()));
}

TEST(CryptoTest, AesCbcKnownAnswerAndRoundTrip) {
  // SP 800-38A F.2.5 (CBC-AES256), first block; PKCS#7 adds one padding block.
  const Bytes key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
  Bytes cipher;
  ASSERT_TRUE(AesCbcEncrypt(key.data(), iv.data(), FromHex("6bc1bee22e409f96e93d7e117393172a"), &cipher));
  ASSERT_EQ(cipher.size(), 32u);
  // Only the first 16 bytes are compared, because the second block is the encrypted padding, which
  // the published vector does not contain.
  EXPECT_EQ(ToHex(cipher).substr(0, 32), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");

  // The sizes lie on both sides of the 16-byte block boundary, where the padding length changes
  // from 1 byte to a whole block.
  for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 100u}) {
    SCOPED_TRACE(size);
    Bytes plain(size);
    // Neighbouring bytes differ and no value repeats within 256 bytes, so a shifted or swapped
    // block cannot go unnoticed.
    for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ASSERT_TRUE(AesCbcEncrypt(key.data(), iv.data(), plain, &cipher));
    // Padding adds 1 to 16 bytes and never none: 0 gives 16, 15 gives 16, 16 gives 32 and 100
    // gives 112. As `cipher` is reused, this also shows that the call replaces the old content
    // instead of appending to it.
    EXPECT_EQ(cipher.size(), (size / 16 + 1) * 16);
    Bytes back;
    ASSERT_TRUE(AesCbcDecrypt(key.data(), iv.data(), cipher, &back));
    EXPECT_EQ(back, plain);
  }
}

// Ciphertext whose last plaintext block ends in `last_block` (raw, no padding added).
Bytes EncryptRaw(const Bytes& key, const Bytes& iv, const Bytes& blocks) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
  // With padding off a 16-byte input gives exactly 16 bytes, and its last bytes are what
  // AesCbcDecrypt will read as padding.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  Bytes out(blocks.size() + 16);
  int len = 0, final_len = 0;
  EVP_EncryptUpdate(ctx, out.data(), &len, blocks.data(), static_cast<int>(blocks.size()));
  EVP_EncryptFinal_ex(ctx, out.data() + len, &final_len);
  EVP_CIPHER_CTX_free(ctx);
  out.resize(static_cast<std::size_t>(len + final_len));
  return out;
}

TEST(CryptoTest, AesCbcRefusesBadPaddingAndLengths) {
  const Bytes key(32, 0x42), iv(16, 0x24);
  // PKCS#7 stores the number of padding bytes in the last byte, from 1 to 16. Zero is below that
  // range.
  Bytes zero_pad(16, 0x61);
  zero_pad[15] = 0x00;
  // 0x11 is 17, one more than a block can hold.
  Bytes too_long(16, 0x61);
  too_long[15] = 0x11;
  // The last byte claims three padding bytes, but the third from the end holds 2. A check of the
  // last byte alone would accept this block.
  Bytes mixed(16, 0x61);
  mixed[15] = 0x03;
  mixed[14] = 0x03;
  mixed[13] = 0x02;
  // Two bytes of value 2 are valid padding, so 14 of the 16 bytes remain. This control shows that
  // the refusals above come from the padding and not from EncryptRaw.
  Bytes good(16, 0x61);
  good[15] = 0x02;
  good[14] = 0x02;
  for (const Bytes& block : {zero_pad, too_long, mixed}) {
    // The output starts with content, so finding it empty proves that the refusal cleared it.
    Bytes out{1, 2, 3};
    EXPECT_FALSE(AesCbcDecrypt(key.data(), iv.data(), EncryptRaw(key, iv, block), &out));
    EXPECT_TRUE(out.empty());
  }
  Bytes out;
  ASSERT_TRUE(AesCbcDecrypt(key.data(), iv.data(), EncryptRaw(key, iv, good), &out));
  EXPECT_EQ(out, Bytes(14, 0x61));

  const Bytes cipher = EncryptRaw(key, iv, good);
  // Valid ciphertext is a nonzero multiple of 16 bytes, since even an empty message is padded to
  // one block. Both 0 and 15 bytes are therefore refused.
  EXPECT_FALSE(AesCbcDecrypt(key.data(), iv.data(), {}, &out));
  EXPECT_FALSE(AesCbcDecrypt(key.data(), iv.data(), ByteSpan(cipher).first(15), &out));
  EXPECT_FALSE(AesCbcDecrypt(key.data(), iv.data(), cipher, nullptr));
}

TEST(CryptoTest, Sha256KnownAnswers) {
  // The 56-byte message is too long for the SHA-256 end mark and 8-byte length to fit in the same
  // 64-byte block (56 + 1 + 8 = 65), so it needs a second one. Entry 1, "abc", is used again at
  // the end of the test, so its position matters.
  const std::pair<std::string, std::string> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const auto& [text, expected] : cases) {
    std::uint8_t digest[32];
    ASSERT_TRUE(Sha256(Text(text), digest));
    EXPECT_EQ(ToHex(digest, 32), expected) << text;
  }
  // One million 'a' through the stream; the stream is reusable afterwards.
  Sha256Stream stream;
  // 1000 bytes are 15 blocks of 64 and 40 bytes more, so the stream has to carry a partial block
  // from one Update to the next.
  const Bytes chunk(1000, 'a');
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(stream.Update(chunk));
  std::uint8_t digest[32];
  ASSERT_TRUE(stream.Finish(digest));
  EXPECT_EQ(ToHex(digest, 32), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // There is no reset call in between: Finish itself leaves the stream ready for a new message.
  // HmacSha256Stream differs, as its second Finish is refused.
  ASSERT_TRUE(stream.Update(Text("abc")));
  ASSERT_TRUE(stream.Finish(digest));
  EXPECT_EQ(ToHex(digest, 32), cases[1].second);
}

// A P-256 key and a signature made by OpenSSL directly.
struct EcdsaFixture {
  Bytes public_key;  // 65 bytes, 0x04 || X || Y
  Bytes signature;   // r || s
  Bytes message;
};

// Signs with OpenSSL and then converts the DER signature into the fixed 64-byte form that the
// verifier takes.
EcdsaFixture MakeSignedMessage() {
  EcdsaFixture f;
  f.message = Text("torvex signed manifest");
  EVP_PKEY* key = EVP_EC_gen("P-256");
  EXPECT_NE(key, nullptr);
  std::size_t pub_len = 0;
  // With a null buffer the call only reports the length; the second call fills the buffer sized
  // from it.
  EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0, &pub_len);
  f.public_key.resize(pub_len);
  EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, f.public_key.data(), pub_len, &pub_len);

  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key);
  std::size_t der_len = 0;
  EVP_DigestSign(md, nullptr, &der_len, f.message.data(), f.message.size());
  Bytes der(der_len);
  // The first call gave an upper bound; this one sets der_len to the real length, which can be
  // shorter because DER integers vary in size. The parser below therefore gets der_len and not
  // der.size().
  EVP_DigestSign(md, der.data(), &der_len, f.message.data(), f.message.size());
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(key);

  // d2i_ECDSA_SIG moves the pointer it is given past the parsed bytes, so it works on a separate
  // variable.
  const unsigned char* p = der.data();
  ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der_len));
  EXPECT_NE(sig, nullptr);
  f.signature.resize(64);
  // Each number is padded on the left to 32 bytes: a 31-byte r gets one leading zero, and s still
  // starts at offset 32. The get0 pointers belong to `sig`, so both must be copied before it is
  // freed.
  BN_bn2binpad(ECDSA_SIG_get0_r(sig), f.signature.data(), 32);
  BN_bn2binpad(ECDSA_SIG_get0_s(sig), f.signature.data() + 32, 32);
  ECDSA_SIG_free(sig);
  return f;
}

TEST(CryptoTest, EcdsaP256AcceptsValidAndRefusesChanged) {
  const EcdsaFixture f = MakeSignedMessage();
  ASSERT_EQ(f.public_key.size(), 65u);
  ASSERT_EQ(f.public_key[0], 0x04);
  // The 64 bytes of X and Y without the 0x04 marker; the verifier accepts this form as well as the
  // 65-byte one.
  const Bytes bare_key(f.public_key.begin() + 1, f.public_key.end());

  EXPECT_TRUE(EcdsaP256VerifySha256(f.public_key, f.message, f.signature));
  EXPECT_TRUE(EcdsaP256VerifySha256(bare_key, f.message, f.signature));
  std::uint8_t digest[32];
  ASSERT_TRUE(Sha256(f.message, digest));
  // ECDSA signs the hash of the message, so the same signature must pass when the caller supplies
  // the digest itself.
  EXPECT_TRUE(EcdsaP256VerifyDigest(f.public_key, digest, f.signature));

  for (std::size_t i : {std::size_t{0}, std::size_t{10}, f.message.size() - 1}) {
    Bytes message = f.message;
    message[i] ^= 0x01;
    EXPECT_FALSE(EcdsaP256VerifySha256(f.public_key, message, f.signature)) << "message byte " << i;
  }
  // The first and last byte of r (0 and 31) and of s (32 and 63), so neither half can be ignored.
  for (std::size_t i : {0u, 31u, 32u, 63u}) {
    Bytes signature = f.signature;
    signature[i] ^= 0x01;
    EXPECT_FALSE(EcdsaP256VerifySha256(f.public_key, f.message, signature)) << "signature byte " << i;
  }
  // Byte 1 belongs to X, bytes 40 and 64 to Y. The marker at byte 0 gets its own check below.
  for (std::size_t i : {1u, 40u, 64u}) {
    Bytes key = f.public_key;
    key[i] ^= 0x01;  // almost surely not on the curve; refused either way
    EXPECT_FALSE(EcdsaP256VerifySha256(key, f.message, f.signature)) << "key byte " << i;
  }
  // 0x02 announces a compressed point, which has only X and is 33 bytes long. The marker and the
  // 33-byte length are tried one at a time, and each is refused.
  Bytes compressed_marker = f.public_key;
  compressed_marker[0] = 0x02;
  EXPECT_FALSE(EcdsaP256VerifySha256(compressed_marker, f.message, f.signature));
  EXPECT_FALSE(EcdsaP256VerifySha256(ByteSpan(f.public_key).first(33), f.message, f.signature));
  EXPECT_FALSE(EcdsaP256VerifySha256(f.public_key, f.message, ByteSpan(f.signature).first(63)));
  // Both r and s must lie between 1 and the group order less 1, so zero is out of range.
  EXPECT_FALSE(EcdsaP256VerifySha256(f.public_key, f.message, Bytes(64, 0)));
  // Here s keeps its valid value, so the refusal has to come from r alone.
  Bytes zero_r = f.signature;
  std::fill(zero_r.begin(), zero_r.begin() + 32, 0);
  EXPECT_FALSE(EcdsaP256VerifySha256(f.public_key, f.message, zero_r));
}

TEST(CryptoTest, CompareWipeAndRandom) {
  const Bytes a = Text("abcdef"), b = Text("abcdeg");
  EXPECT_TRUE(ConstantTimeEqual(a.data(), a.data(), a.size()));
  EXPECT_FALSE(ConstantTimeEqual(a.data(), b.data(), a.size()));
  // The texts differ only at index 5, which a length of 5 leaves out.
  EXPECT_TRUE(ConstantTimeEqual(a.data(), b.data(), 5));
  // Two empty ranges are equal even without pointers, but a null pointer with a nonzero length
  // compares as unequal.
  EXPECT_TRUE(ConstantTimeEqual(nullptr, nullptr, 0));
  EXPECT_FALSE(ConstantTimeEqual(a.data(), nullptr, 1));

  Bytes secret(48, 0xa5);
  SecureZero(secret.data(), secret.size());
  EXPECT_EQ(secret, Bytes(48, 0));
  SecureZero(nullptr, 10);  // no effect, no crash

  Bytes r1(32), r2(32);
  ASSERT_TRUE(RandomBytes(r1.data(), r1.size()));
  ASSERT_TRUE(RandomBytes(r2.data(), r2.size()));
  // Two random 32-byte values coincide with a chance of 1 in 2^256. Both buffers start as zeros,
  // so this also catches a call that reports success without writing anything.
  EXPECT_NE(r1, r2);
  // Asking for no bytes succeeds without a buffer; asking for even one does not.
  EXPECT_TRUE(RandomBytes(nullptr, 0));
  EXPECT_FALSE(RandomBytes(nullptr, 1));
}

}  // namespace
}  // namespace torvex
