#pragma once
// The icons of the tray, drawn at run time: twelve 16x16 frames of the progress animation (a
// sheet of paper with a turning highlight on its edge) and the finished icon (a check mark).
#include <QIcon>

namespace nimbra {

inline constexpr int kTrayFrameCount = 12;

// Frame `n` (0 to 11) of the animation.
QIcon TrayFrame(int n);
QIcon FinishedIcon();

}  // namespace nimbra
