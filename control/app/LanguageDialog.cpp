/*
 * Builds a fixed-size dialog with a language list and two mode buttons, preset from the stored
 * settings, and writes both choices back when Continue is pressed. The result code tells the
 * caller whether the language changed, not whether the user agreed: accept() for a change,
 * reject() for none. A request to close the window and the Escape key are both swallowed.
 */
#include "LanguageDialog.h"

#include "ColourPalette.h"
#include "Languages.h"
#include "LineWidgets.h"
#include "Settings.h"
#include "StyledWidgets.h"
#include "SwitcherFont.h"
#include "SwitcherPixmap.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

LanguageDialog::LanguageDialog(QWidget* parent)
    : SwitcherDialog(parent),
      m_languageList(new StyledListWidget(this)),
      m_programPreview(new StyledRadioButton(this)),
      m_abDirect(new StyledRadioButton(this))
{
    const SwitcherPixmap header(QStringLiteral(":/Common_setup-header"));
    setTitleBarPix(header);
    setFixedSize(390, 340);

    auto* title = new QLabel(tr("IXOR Connection",
                                "Language dialog title appears as 'IXOR Connection'. Only translate 'IXOR' and ' Connection'"),
                             this);
    // The label lies over the title bar, outside the grid, so mouse presses must fall through it
    // to the dialog.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title->setAlignment(Qt::AlignLeft);
    title->setFont(SwitcherFont(2, 2, false));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kWhite);
    title->setPalette(titlePalette);
    title->setGeometry(QRect(QPoint(30, 37), header.logicalSize()));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(22, header.logicalHeight() + 17, 38, 47);
    grid->setSpacing(0);
    const int stretches[] = {10, 0, 0, 0, 5};
    for (int c = 0; c < 5; ++c)
        grid->setColumnStretch(c, stretches[c]);
    for (int c = 1; c <= 3; ++c)
        grid->setColumnMinimumWidth(c, 10);
    grid->setColumnMinimumWidth(4, 133);

    // Row 1: the language.
    grid->setRowMinimumHeight(1, 23);
    StyledLabel* languageLabel = createTitleLabel(tr("Set Software Language to:", "language set up dialog"), this);
    languageLabel->setFixedHeight(24);
    grid->addWidget(languageLabel, 1, 0, 1, 3, Qt::AlignRight | Qt::AlignTop);
    m_languageList->setFixedSize(125, 68);
    m_languageList->setFont(SwitcherFont(10, 0, false));
    m_languageList->verticalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar::handle:vertical { min-height: 45px;}"));
    grid->addWidget(m_languageList, 1, 4, Qt::AlignLeft | Qt::AlignTop);
    const QString current = Languages::getCurrentLanguage();
    const auto languages = Languages::getAvailableLanguages();
    // Row i holds entry i of getAvailableLanguages(); onButtonClicked() relies on this order to
    // turn a row back into a code. getCurrentLanguage() falls back on "en", the first entry, so
    // some row is preselected.
    for (int i = 0; i < languages.size(); ++i) {
        m_languageList->addItem(languages[i].second);
        if (languages[i].first == current)
            m_languageList->setCurrentRow(i);
    }

    grid->setRowMinimumHeight(2, 15);
    grid->addWidget(new HLineWidget(ColourPalette::kOwlGrey, this), 3, 0, 1, 5);
    grid->setRowMinimumHeight(4, 15);

    // Rows 5 and 6: the transition control.
    grid->addWidget(createTitleLabel(tr("Transition Control:", "language set up dialog"), this), 5, 0);
    m_programPreview->setText(tr("Programme / Preview", "language set up dialog"));
    m_abDirect->setText(tr("A / B Direct", "language set up dialog"));
    const QString radioStyle =
        QStringLiteral("QRadioButton { color: %1 }").arg(ColourPalette::toHtmlQString(ColourPalette::kSteelGrey));
    for (StyledRadioButton* b : {m_programPreview, m_abDirect}) {
        b->setFixedHeight(24);
        b->setFont(SwitcherFont(9, 0, false));
        b->setStyleSheet(radioStyle);
        m_modeGroup.addButton(b);
    }
    // Exclusive, because onButtonClicked() reads m_abDirect alone and takes unchecked to mean the
    // other mode.
    m_modeGroup.setExclusive(true);
    grid->addWidget(m_programPreview, 5, 2, 1, 3, Qt::AlignLeft);
    grid->addWidget(m_abDirect, 6, 2, 1, 3, Qt::AlignLeft);
    if (Settings::getInstance()->isABMode())
        m_abDirect->setChecked(true);
    else
        m_programPreview->setChecked(true);

    // The empty row 7 takes the spare height, so the rows above stay together at the top.
    grid->setRowStretch(7, 1);

    StyledPushButton* cont = addButton(tr("Continue", "language set up dialog button"), 0);
    cont->setDefault(true);
    connect(this, &SwitcherDialog::buttonClicked, this, &LanguageDialog::onButtonClicked);
}

StyledLabel* LanguageDialog::createTitleLabel(const QString& text, QWidget* parent)
{
    auto* label = new StyledLabel(text, parent);
    label->setFixedHeight(25);
    QPalette palette = label->palette();
    palette.setColor(QPalette::All, QPalette::WindowText, ColourPalette::kSteelGrey);
    // Set after All, which would otherwise overwrite the disabled colour.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, ColourPalette::kRaincloudGrey);
    label->setPalette(palette);
    return label;
}

void LanguageDialog::onButtonClicked(int)
{
    // Read before the settings are written, because getCurrentLanguage() works from the stored
    // code and would afterwards compare the choice with itself.
    const QString current = Languages::getCurrentLanguage();
    const auto languages = Languages::getAvailableLanguages();
    const int row = m_languageList->currentRow();
    // With no row selected the code is empty, which getCurrentLanguage() treats as no stored
    // choice.
    const QString chosen = row >= 0 && row < languages.size() ? languages[row].first : QString();

    Settings* settings = Settings::getInstance();
    settings->setTranslationLanguage(chosen);
    settings->setIsABMode(m_abDirect->isChecked());
    // The mode and the language have been handed to the settings in both cases. With "fr" in use,
    // choosing "fr" rejects, while choosing "de" syncs and then accepts.
    if (chosen == current) {
        reject();
    } else {
        settings->sync();
        accept();
    }
}

// Ignoring the event keeps the window open; accept() and reject() hide the dialog without a close
// event, so Continue still works.
void LanguageDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void LanguageDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // QDialog would answer Escape with reject(). Accepting the event also keeps it from
        // travelling on to a parent widget.
        event->accept();
        return;
    }
    SwitcherDialog::keyPressEvent(event);
}
