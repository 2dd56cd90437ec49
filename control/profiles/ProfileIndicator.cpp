/*
 * Runs a state machine over two overlapping labels, a cancel button, a one-shot timer and an
 * opacity animation. update() maps task statuses to states, and changeState() alone moves m_state,
 * setting texts, fonts and button and stopping the timer or fade of the state it leaves. After a
 * success, timeout() leads from the finished state to the complete one, and animationFinished()
 * leads back to idle. The animation drives setOpacity(), which writes the fade into the label
 * palettes as alpha.
 */
#include "ProfileIndicator.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>

// The texts are only marked for translation here; translated() looks them up each time one is
// shown.
const char* const ProfileIndicator::kRestoringText = QT_TRANSLATE_NOOP("ProfileIndicator", "Restoring:");
const char* const ProfileIndicator::kSavingText = QT_TRANSLATE_NOOP("ProfileIndicator", "Saving:");
const char* const ProfileIndicator::kCompleteText = QT_TRANSLATE_NOOP("ProfileIndicator", "%L1% Complete");
const char* const ProfileIndicator::kSaveCompleteText = QT_TRANSLATE_NOOP("ProfileIndicator", "Save Complete");
const char* const ProfileIndicator::kRestoreCompleteText =
    QT_TRANSLATE_NOOP("ProfileIndicator", "Restore Complete");
const char* const ProfileIndicator::kSaveIncompleteText =
    QT_TRANSLATE_NOOP("ProfileIndicator", "Not Everything Saved");

namespace {

QString translated(const char* text, const char* comment) { return ProfileIndicator::tr(text, comment); }

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::WindowText, colour);
    label->setPalette(p);
}

QString percentText(float progress)
{
    // Rounds to whole percent and pads to two characters: 0.426 gives "43% Complete", 0.05 gives "
    // 5% Complete". Values outside 0 to 1 are not clamped.
    return translated(ProfileIndicator::kCompleteText, "percentage progress").arg(double(progress) * 100.0, 2, 'f', 0);
}

} // namespace

ProfileIndicator::ProfileIndicator(QWidget* parent)
    : QWidget(parent), m_fontRegular(10, 1, false), m_fontBold(10, 3, false)
{
    auto* caption = new QLabel(this);
    auto* result = new QLabel(this);
    m_labels = {caption, result};

    // Measured in bold at 100, so the caption keeps its place while the figure grows and when it
    // turns bold. If that text takes 100 pixels and the two spaces 6, the caption is 255 - 100 - 6
    // = 149 wide. qMax() keeps a long translation from making the width negative.
    const int completeWidth = QFontMetrics(m_fontBold).horizontalAdvance(
        translated(kCompleteText, "percentage progress").arg(100));
    const int spaces = QFontMetrics(m_fontRegular).horizontalAdvance(QStringLiteral("  "));
    caption->setGeometry(0, 10, qMax(0, 255 - completeWidth - spaces), 20);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setFont(m_fontRegular);
    setTextColour(caption, QColor(0x87, 0x87, 0x87));

    result->setGeometry(0, 10, 255, 20);
    result->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    result->setFont(m_fontRegular);
    setTextColour(result, QColor(0xB7, 0xB7, 0xB7));

    m_cancelButton = new QPushButton(this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setGeometry(259, 10, 16, 16);
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, &ProfileIndicator::cancelPressed);

    // Finds the property by its name, so "opacity" must stay declared with setOpacity() as its
    // writer. No start value is set, so a fade begins at the current opacity. The key at 0.75
    // holds full opacity for 6000 of the 8000 ms.
    m_fadeAnimation = new QPropertyAnimation(this, "opacity", this);
    m_fadeAnimation->setDuration(8000);
    m_fadeAnimation->setKeyValueAt(0.75, 1.0f);
    m_fadeAnimation->setEndValue(0.0f);
    connect(m_fadeAnimation, &QAbstractAnimation::finished, this, &ProfileIndicator::animationFinished);

    connect(&m_timer, &QTimer::timeout, this, &ProfileIndicator::timeout);
    m_timer.setSingleShot(true);

    setFixedSize(278, 35);
}

void ProfileIndicator::setOpacity(float value)
{
    m_opacity = value;
    // Only the alpha changes, so each label keeps its own grey. The bound applies to the palette,
    // while m_opacity keeps the value as given.
    for (QLabel* label : qAsConst(m_labels)) {
        QPalette p = label->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QColor c = p.color(g, label->foregroundRole());
            c.setAlphaF(qBound(0.0, double(value), 1.0));
            p.setColor(g, label->foregroundRole(), c);
        }
        label->setPalette(p);
    }
}

void ProfileIndicator::update(ProfileMenu::TaskStatus status, float progress)
{
    switch (status) {
    case ProfileMenu::TaskRestoring:
        changeState(StateRestoring);
        m_labels.at(1)->setText(percentText(progress));
        break;
    case ProfileMenu::TaskSaving:
        changeState(StateSaving);
        m_labels.at(1)->setText(percentText(progress));
        break;
    case ProfileMenu::TaskSucceeded:
        // The ending depends on which task was running, so a success that arrives in any other
        // state, a repeated one included, changes nothing.
        if (m_state == StateSaving)
            changeState(StateSaveFinished);
        else if (m_state == StateRestoring)
            changeState(StateRestoreFinished);
        break;
    case ProfileMenu::TaskIncomplete:
        if (m_state == StateSaving)
            changeState(StateSaveIncomplete);
        break;
    case ProfileMenu::TaskFailed:
        changeState(StateIdle);
        break;
    case ProfileMenu::TaskIdle:
        break;
    }
}

void ProfileIndicator::changeState(State state)
{
    // Progress calls arrive here again and again with the same state; they must not reset fonts or
    // opacity.
    if (state == m_state)
        return;
    // A fade left running would go on dimming the text of the next task and then force the state
    // to idle.
    if (m_state == StateSaveComplete || m_state == StateRestoreComplete || m_state == StateSaveIncomplete)
        m_fadeAnimation->stop();
    if (m_state == StateSaveFinished || m_state == StateRestoreFinished)
        m_timer.stop();
    // Emitted before m_state changes, so a slot that calls state() still sees the old state.
    updateIsActive(state != StateIdle);

    switch (state) {
    case StateIdle:
        m_labels.at(0)->clear();
        m_labels.at(1)->clear();
        m_cancelButton->hide();
        break;
    case StateRestoring:
    case StateSaving:
        m_labels.at(0)->setText(state == StateRestoring ? translated(kRestoringText, "loading profile")
                                                         : translated(kSavingText, "saving profile"));
        // An earlier fade may have left the labels fully transparent.
        setOpacity(1.0f);
        m_labels.at(1)->setFont(m_fontRegular);
        m_cancelButton->show();
        break;
    case StateSaveFinished:
    case StateRestoreFinished:
        // The text stays as the last progress call set it, so the held figure need not be 100.
        m_labels.at(1)->setFont(m_fontBold);
        m_cancelButton->hide();
        m_timer.start(2000);
        break;
    case StateSaveComplete:
    case StateRestoreComplete:
        m_labels.at(0)->clear();
        m_labels.at(1)->setText(state == StateSaveComplete ? translated(kSaveCompleteText, "profile saved")
                                                            : translated(kRestoreCompleteText, "profile restored"));
        m_fadeAnimation->start();
        break;
    case StateSaveIncomplete:
        m_labels.at(0)->clear();
        m_labels.at(1)->setFont(m_fontRegular);
        m_labels.at(1)->setText(translated(kSaveIncompleteText, "profile saved without some media"));
        m_cancelButton->hide();
        m_fadeAnimation->start();
        break;
    }
    m_state = state;
}

void ProfileIndicator::timeout()
{
    if (m_state == StateSaveFinished)
        changeState(StateSaveComplete);
    else if (m_state == StateRestoreFinished)
        changeState(StateRestoreComplete);
}

void ProfileIndicator::animationFinished() { changeState(StateIdle); }

void ProfileIndicator::updateIsActive(bool flag)
{
    if (flag == m_isActive)
        return;
    m_isActive = flag;
    emit isActiveChanged(flag);
}
