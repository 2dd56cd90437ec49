// The pieces the Record and Live Stream palettes build alike: the status frame (state image over
// the duration), the setup grid with its right-aligned captions, and the stream/record buttons.
#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QPixmap;
class QVBoxLayout;
class QWidget;
class SidebarWidgetLabel;
class SidebarWidgetPixmapButtonWithText;

struct SidebarStatusFrame {
    QWidget* frame = nullptr;
    QLabel* state = nullptr;
    QString labelSheet; // the frame's label style
};

// Adds the status frame to `column`: `state` (showing `idle`) over `duration`, both in the frame.
SidebarStatusFrame addSidebarStatusFrame(QWidget* owner, QVBoxLayout* column, QWidget* duration, const QPixmap& idle);

// The setup grid: margins, spacing, the field column stretching.
QGridLayout* newSidebarSetupGrid();

// A right-aligned plain-text caption of the setup grid.
SidebarWidgetLabel* newSidebarCaption(QWidget* owner, const QString& text);

// A stream/record button; a checkable one shows its checked state in red.
SidebarWidgetPixmapButtonWithText* newSidebarStreamRecordButton(QWidget* owner, const QString& text, bool checkable);
