#pragma once

#include <vector>

#include <QByteArray>
#include <QImage>

namespace quembra::icon_art {

// An ICO container whose entries are PNG images (one per picture, any size up to 256).
QByteArray ico_of(const std::vector<QImage>& pictures);

}  // namespace quembra::icon_art
