/*
 * Packs pictures into one icon container held in memory: a header, a directory with one entry per
 * picture, then the image data in the same order. The pictures are encoded first, because the
 * directory precedes the data and needs the length of each one. Numbers go out low byte first
 * through the two put helpers.
 */
#include "ico.hpp"

#include <QBuffer>

namespace quembra::icon_art {

namespace {

void put16(QByteArray& out, int value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>((value >> 8) & 0xFF));
}

void put32(QByteArray& out, qsizetype value) {
  for (int shift = 0; shift < 32; shift += 8) out.append(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

QByteArray ico_of(const std::vector<QImage>& pictures) {
  std::vector<QByteArray> pngs;
  for (const auto& picture : pictures) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    pngs.push_back(png);
  }
  constexpr int header = 6;
  constexpr int entry = 16;
  QByteArray out;
  put16(out, 0);
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<int>(pictures.size()));
  // The first image starts after the header and the whole directory: three pictures give 6 + 16 *
  // 3 = 54. Each entry then moves the offset on by its own length.
  qsizetype offset = header + entry * static_cast<qsizetype>(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    // A side of 256 is written as 0.
    out.append(static_cast<char>(pictures[i].width() >= 256 ? 0 : pictures[i].width()));
    out.append(static_cast<char>(pictures[i].height() >= 256 ? 0 : pictures[i].height()));
    out.append('\0');  // no palette
    out.append('\0');
    put16(out, 1);   // colour planes
    put16(out, 32);  // bits per pixel
    put32(out, pngs[i].size());
    put32(out, offset);
    offset += pngs[i].size();
  }
  for (const auto& png : pngs) out.append(png);
  return out;
}

}  // namespace quembra::icon_art
