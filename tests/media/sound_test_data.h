// Small Ogg and WAV heads built in memory for the loop tag readers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace torvex::testing {

// Builds the leading bytes of Ogg Vorbis and WAV files by appending fields to a growing byte
// vector. The Put helpers write raw values and Ogg pages, the Vorbis functions build single header
// packets, and OggWithComments and WavWithLoop join these into complete heads. Page checksums and
// the RIFF size are written as zero, so the bytes suit a reader that does not check them. No audio
// data follows the heads.
inline void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
  // The low byte goes first whatever the host's byte order: 44100 (0xAC44) becomes 44 AC 00 00.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void PutText(std::vector<std::uint8_t>* out, const std::string& text) { out->insert(out->end(), text.begin(), text.end()); }

// One Ogg page of `serial` carrying the packets (each laced whole).
inline void PutOggPage(std::vector<std::uint8_t>* out, std::uint32_t serial,
                       const std::vector<std::vector<std::uint8_t>>& packets) {
  std::vector<std::uint8_t> lacing;
  std::vector<std::uint8_t> body;
  for (const auto& packet : packets) {
    std::size_t left = packet.size();
    // A lacing value below 255 ends a packet, so a length of exactly 255 must give 255 and then 0;
    // 600 bytes give 255, 255, 90.
    while (left >= 255) {
      lacing.push_back(255);
      left -= 255;
    }
    lacing.push_back(static_cast<std::uint8_t>(left));
    body.insert(body.end(), packet.begin(), packet.end());
  }
  PutText(out, "OggS");
  out->push_back(0);
  out->push_back(0);
  for (int i = 0; i < 8; ++i) out->push_back(0);
  PutU32(out, serial);
  // Page sequence number and checksum.
  PutU32(out, 0);
  PutU32(out, 0);
  // The count is one byte, so the packets together may need at most 255 lacing values; a single
  // packet fits up to 65024 bytes. PutOggPacketPages takes longer ones.
  out->push_back(static_cast<std::uint8_t>(lacing.size()));
  out->insert(out->end(), lacing.begin(), lacing.end());
  out->insert(out->end(), body.begin(), body.end());
}

// One packet over as many pages as its lacing needs (at most 255 lacing
// values a page).
inline void PutOggPacketPages(std::vector<std::uint8_t>* out, std::uint32_t serial,
                              const std::vector<std::uint8_t>& packet) {
  std::vector<std::uint8_t> lacing(packet.size() / 255, 255);
  // Added even when the remainder is 0, which ends a packet of 510 bytes as 255, 255, 0 and gives
  // an empty packet its one page.
  lacing.push_back(static_cast<std::uint8_t>(packet.size() % 255));
  std::size_t at = 0;
  // A packet of 70000 bytes has 275 lacing values, so it takes two pages with 255 and 20 of them,
  // carrying 65025 and 4975 bytes.
  for (std::size_t first = 0; first < lacing.size(); first += 255) {
    const std::size_t count = std::min<std::size_t>(255, lacing.size() - first);
    PutText(out, "OggS");
    for (int i = 0; i < 10; ++i) out->push_back(0);
    PutU32(out, serial);
    PutU32(out, 0);
    PutU32(out, 0);
    out->push_back(static_cast<std::uint8_t>(count));
    std::size_t body = 0;
    for (std::size_t i = 0; i < count; ++i) {
      out->push_back(lacing[first + i]);
      body += lacing[first + i];
    }
    out->insert(out->end(), packet.begin() + at, packet.begin() + at + body);
    at += body;
  }
}

inline std::vector<std::uint8_t> VorbisIdHeader(std::uint32_t rate) {
  std::vector<std::uint8_t> p = {1};
  PutText(&p, "vorbis");
  PutU32(&p, 0);
  p.push_back(2);
  PutU32(&p, rate);
  // Three bitrates, the block sizes and the framing byte fill the packet up to its fixed 30 bytes.
  for (int i = 0; i < 14; ++i) p.push_back(0);
  return p;
}

inline std::vector<std::uint8_t> VorbisComments(const std::vector<std::string>& comments) {
  std::vector<std::uint8_t> p = {3};
  PutText(&p, "vorbis");
  // Length of the vendor text that follows; the two must change together, or the comment count is
  // read from the wrong place.
  PutU32(&p, 4);
  PutText(&p, "test");
  PutU32(&p, static_cast<std::uint32_t>(comments.size()));
  for (const std::string& c : comments) {
    PutU32(&p, static_cast<std::uint32_t>(c.size()));
    PutText(&p, c);
  }
  return p;
}

// An Ogg Vorbis head at `rate` whose comment header holds `comments`.
inline std::vector<std::uint8_t> OggWithComments(const std::vector<std::string>& comments, std::uint32_t rate = 44100) {
  std::vector<std::uint8_t> out;
  // Both pages carry the same serial, which makes them one logical stream to a reader.
  PutOggPage(&out, 7, {VorbisIdHeader(rate)});
  PutOggPage(&out, 7, {VorbisComments(comments)});
  return out;
}

// A WAV head at `rate` with one "smpl" loop record of `type`.
inline std::vector<std::uint8_t> WavWithLoop(std::uint32_t start, std::uint32_t end, std::uint32_t type = 0,
                                             std::uint32_t rate = 22050) {
  std::vector<std::uint8_t> out;
  PutText(&out, "RIFF");
  PutU32(&out, 0);
  PutText(&out, "WAVE");
  PutText(&out, "fmt ");
  PutU32(&out, 16);
  // Each word packs two 16-bit fields, low half first: format 1 (PCM) with 2 channels, then, after
  // the rate and byte rate, 4 bytes a frame with 16 bits a sample.
  for (std::uint32_t v : {0x00020001u, rate, rate * 4, 0x00100004u}) PutU32(&out, v);
  PutText(&out, "smpl");
  // Nine 32-bit fields (36 bytes) and one loop record of six (24 bytes) make 60; a second record
  // would raise both this size and the loop count.
  PutU32(&out, 60);
  for (int i = 0; i < 7; ++i) PutU32(&out, 0);
  PutU32(&out, 1);  // loop count
  PutU32(&out, 0);  // sampler data
  PutU32(&out, 0);  // cue id
  PutU32(&out, type);
  PutU32(&out, start);
  PutU32(&out, end);
  PutU32(&out, 0);
  PutU32(&out, 0);
  return out;
}

}  // namespace torvex::testing
