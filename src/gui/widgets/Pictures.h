// The program's pictures, drawn here: the four 16 x 16 pictures of the image
// list and the program icon.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace orv {

enum class Picture { Cube = 0, Run = 1, Stop = 2, Eraser = 3 };

// A 16 x 16 picture with a transparent background.
QPixmap drawPicture(Picture which);

// The program icon at the given size (square).
QPixmap drawProgramIcon(int size);

// The program icon in the usual sizes.
QIcon programIcon();

}  // namespace orv
