/*
 * Runs both Base64 alphabets through known pairs, through round trips and through malformed text.
 * Encode and Decode use the padded standard form, EncodeUrl and DecodeUrl the unpadded one with -
 * and _. Each decoder returns an optional that stays empty for text its own encoder would not
 * produce, so one byte sequence has exactly one accepted spelling per alphabet.
 */
#include <Velmora.Core/Base64.h>
#include <gtest/gtest.h>
#include <string>

namespace Base64 = Velmora::Core::Base64;

namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The raw bytes are a std::string because one sample contains null bytes; the encoded forms are
// plain ASCII and need no length.
struct Paar {
    std::string bytes;
    const char* standard;
    const char* url;
};

// RFC 4648, section 10, and the bytes where the two alphabets differ.
const Paar Paare[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    {"\xfb\xff\xbf", "+/+/", "-_-_"},
    {std::string("\0\0\0\xff", 4), "AAAA/w==", "AAAA_w"},
};

} // namespace

TEST(Base64, EncodesAndDecodesTheKnownPairsInBothAlphabets) {
    for (const auto& paar : Paare) {
        SCOPED_TRACE(paar.standard);
        EXPECT_EQ(Base64::Encode(paar.bytes), paar.standard);
        EXPECT_EQ(Base64::EncodeUrl(paar.bytes), paar.url);
        const auto standard = Base64::Decode(paar.standard);
        // The fatal assertion ends the test before an empty optional could be dereferenced.
        ASSERT_TRUE(standard.has_value());
        EXPECT_EQ(Text(*standard), paar.bytes);
        const auto url = Base64::DecodeUrl(paar.url);
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(Text(*url), paar.bytes);
    }
}

TEST(Base64, RoundTripsEveryByteValueAndEveryTailLength) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i));
    // The lengths leave 1, 2, 0 and 1 bytes after the last full group of three, so every tail form
    // occurs. Only the last length includes the byte value 255.
    for (std::size_t laenge = 253; laenge <= 256; ++laenge) {
        const std::span<const std::uint8_t> teil(bytes.data(), laenge);
        const std::vector<std::uint8_t> erwartet(teil.begin(), teil.end());
        EXPECT_EQ(Base64::Decode(Base64::Encode(teil)), erwartet);
        EXPECT_EQ(Base64::DecodeUrl(Base64::EncodeUrl(teil)), erwartet);
    }
}

TEST(Base64, StandardDecodingRejectsWhatTheEncoderNeverWrites) {
    // Zg== and Zh== would give the same byte f, since one byte needs only 8 of the 12 bits in two
    // digits. The rest must be zero; h is 33, binary 100001, and sets one of them.
    const char* const faelle[] = {
        "Zg",         // padding missing
        "Zg=",        // padding incomplete
        "Z===",       // one digit cannot carry a byte
        "====",       // padding alone
        "Zm=9Zg==",   // padding inside the text
        "Zg==Zg==",   // padding inside the text
        "Zh==",       // unused bits set
        "Zm9=",       // unused bits set
        "Zm9\n",      // white space
        " Zm9",       // white space
        "Zm 9",       // white space
        "Zm9v-_8=",   // url alphabet
        "Zm\xc3\xa4", // non-ASCII
    };
    for (const char* fall : faelle) {
        SCOPED_TRACE(fall);
        EXPECT_FALSE(Base64::Decode(fall).has_value());
    }
    // The length is given because a C string would end at the null byte and test just "Zm", which
    // fails for its missing padding.
    EXPECT_FALSE(Base64::Decode(std::string("Zm\0v", 4)).has_value());
}

TEST(Base64, UrlDecodingRejectsPaddingAndTheStandardAlphabet) {
    // Z and Zm9vY leave a single digit, six bits, which is too few for a byte. Zh and Zm9 have
    // unused bits set.
    const char* const faelle[] = {"Zg==", "Zm8=", "Z", "Zm9vY", "+/+/", "Zh", "Zm9", "Zm9v "};
    for (const char* fall : faelle) {
        SCOPED_TRACE(fall);
        EXPECT_FALSE(Base64::DecodeUrl(fall).has_value());
    }
}
