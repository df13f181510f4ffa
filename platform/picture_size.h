// The size of the one picture every screen draws on, whatever the real
// screen's: the display enlarges or filters it to fit.
#pragma once

constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
constexpr int kPictureCentreX = kPictureWidth / 2;
constexpr int kPictureCentreY = kPictureHeight / 2;
