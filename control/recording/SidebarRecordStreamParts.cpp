/*
 * Builds widgets and layouts for palettes to place, with their margins, colours and pictures set
 * here. Nothing is kept between calls except the button pictures, which are loaded once and shared
 * by the buttons made here. The widgets belong to the owner passed in, while the setup grid has no
 * parent until the caller installs it.
 */
#include "SidebarRecordStreamParts.h"

#include "ColourPalette.h"
#include "SidebarButtons.h"
#include "SidebarLabels.h"
#include "SwitcherPixmap.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SidebarStatusFrame addSidebarStatusFrame(QWidget* owner, QVBoxLayout* column, QWidget* duration, const QPixmap& idle)
{
    SidebarStatusFrame parts;
    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(13, 12, 12, 0);
    auto* frame = new QWidget(owner);
    frame->setFixedHeight(89);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral(
        "QWidget {border-radius: 4px; border: 1px solid rgb(40, 40, 40); background-color: rgb(23, 23, 23); } "));
    auto* frameColumn = new QVBoxLayout(frame);
    frameColumn->setContentsMargins(1, 1, 1, 4);
    frameColumn->setSpacing(0);
    // The frame's sheet selects QWidget, which matches the labels inside it as well. This sheet,
    // set on the labels themselves, takes away the border they would get from it.
    parts.labelSheet = QStringLiteral("QLabel {border: 0px; background-color: rgb(23, 23, 23); } ");
    parts.state = new QLabel(frame);
    parts.state->setStyleSheet(parts.labelSheet);
    parts.state->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    parts.state->setPixmap(idle);
    frameColumn->addWidget(parts.state, 0, Qt::AlignHCenter);
    // The caller's widget becomes a child of the frame here, so it is deleted with the frame.
    duration->setParent(frame);
    duration->setStyleSheet(parts.labelSheet);
    frameColumn->addWidget(duration, 0, Qt::AlignCenter);
    statusRow->addWidget(frame);
    column->addLayout(statusRow);
    parts.frame = frame;
    return parts;
}

QGridLayout* newSidebarSetupGrid()
{
    auto* grid = new QGridLayout;
    grid->setContentsMargins(21, 15, 12, 15);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 10);
    return grid;
}

SidebarWidgetLabel* newSidebarCaption(QWidget* owner, const QString& text)
{
    auto* label = new SidebarWidgetLabel(LabelText, owner);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

SidebarWidgetPixmapButtonWithText* newSidebarStreamRecordButton(QWidget* owner, const QString& text, bool checkable)
{
    // Loaded at the first call and not at program start, because a pixmap needs the application
    // object to exist.
    static const SwitcherPixmap kIdlePix(QStringLiteral(":/Sidebar_StreamRecord_stream_btn_idle.png"));
    static const SwitcherPixmap kActivePix(QStringLiteral(":/Sidebar_StreamRecord_stream_btn_active.png"));
    static const SwitcherPixmap kPressedPix(QStringLiteral(":/Sidebar_StreamRecord_stream_btn_push.png"));
    static const SwitcherPixmap kHoverPix(QStringLiteral(":/Sidebar_StreamRecord_stream_btn_hover.png"));
    auto* b = new SidebarWidgetPixmapButtonWithText(text, owner);
    b->setNormalPixmap(kIdlePix, kPressedPix);
    b->setHoverPixmap(kHoverPix);
    QPalette pal = b->palette();
    pal.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kBonesGrey);
    // Must follow the line for all groups, which writes the disabled colour too and would undo
    // this one.
    pal.setColor(QPalette::Disabled, QPalette::WindowText, ColourPalette::kWinterSkyGrey);
    if (checkable) {
        b->setCheckedPixmap(kActivePix, kPressedPix);
        pal.setColor(QPalette::All, QPalette::HighlightedText, ColourPalette::kCoralRed);
        pal.setColor(QPalette::Disabled, QPalette::HighlightedText, ColourPalette::kWinterSkyGrey);
    }
    b->setPalette(pal);
    return b;
}
