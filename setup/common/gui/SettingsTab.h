// One tab of the older settings page, built row by row in a derived tab's constructor: a header,
// titled sections, bookmark headings and labelled rows of every kind, placed on a fixed grid
// with spacers and separators chosen by the kind of the previous row; grid groups of check
// boxes, radio buttons and image buttons with their columns aligned across the tab. The tab
// reports user changes and whether every watched line edit is acceptable (its settings status).
// Row operations are virtual and call each other through the virtual slots, so a derived tab's
// replacement changes the composite rows too. GUI thread only.
#pragma once

#include "SettingsPage.h"
#include "SettingsSliders.h"
#include "SettingsWidgets.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QVector>
#include <QWidget>

class CardPopupMenu;
class CardPushButton;
class CardScrollArea;
class CardSection;
class FirmwareUpdateRow;
class FlatImageButton;
class ImageGroupButton;
class QAbstractButton;
class QButtonGroup;
class QFrame;
class QGridLayout;
class QVBoxLayout;
class RolloverIcon;
class SettingsBookmarkButton;

struct GridSettings {
    int horizontalSpacing = 0;
    int verticalSpacing = 0;
    int alignment = 0;
    int columns = 2;
    int horizontalMargin = 0;
    int verticalMargin = 10;
    int labelTopMargin = 10;
};

class RowSpacer : public QWidget {
    Q_OBJECT
public:
    RowSpacer(int height, QWidget* parent);
};

class CardSeparatorDarkMiddle : public QWidget {
    Q_OBJECT
public:
    explicit CardSeparatorDarkMiddle(QWidget* parent);
};

class SettingsTab : public QWidget {
    Q_OBJECT
public:
    enum RowKind { None = 0, Plain = 1, Heading = 2, Section = 3, Control = 4 };
    enum LineEditKind { NonEmpty = 0, IpAddress = 1, Unchecked = 2 };
    enum AlignmentType { PerColumn = 0, Uniform = 1, FixedWidth = 2 };

    explicit SettingsTab(QWidget* parent);

    QWidget* addHeader(const QString& title, const QString& iconPath, bool withBookmarks);
    QWidget* addBookmark(const QString& title);
    CardSection* addSection(const QString& title);
    CardSection* addSection(CardSection* section);
    FlatImageButton* addSectionButton(CardSection* section, const QString& iconPath);
    void setActiveSection(CardSection* section);
    void showSection(CardSection* section, bool show);
    void beginRowGroup() { m_inRowGroup = true; }
    void endRowGroup() { m_inRowGroup = false; }
    RowSpacer* addRowSpacer(int height);
    void addWidget(QWidget* widget);
    void addControlRow(QWidget* row);
    QWidget* addLabelledControlRow(const QString& label);
    QLabel* newRowLabel(int x, Qt::AlignmentFlag alignment, QWidget* parent, bool = false);

    virtual SettingsLabel* addLabelRow(const QString& label, const QString& text);
    virtual SettingsLineEdit* addLineEditRow(const QString& label, LineEditKind kind);
    void watchLineEdit(SettingsLineEdit* edit);
    virtual QButtonGroup* beginRadioGroup(const QString& label);
    virtual SettingsRadioButton* addRadioButtonRow(const QString& text, int id);
    void endRadioGroup();
    virtual CardPushButton* addPushButtonRow(const QString& label, const QString& buttonText);
    virtual CardPushButton* addCardPushButtonRow(const QString& label, const QString& buttonText);
    virtual SettingsCheckBox* addCheckBoxRow(const QString& label, const QString& text);
    virtual SettingsComboBox* addComboBoxRow(const QString& label, SettingsComboBox::ComboWidth width);
    virtual QSlider* addSliderRow(const QString& label, const QString& valueFormat, int, float);
    virtual SettingsSliderAndValue addSliderRowAndValue(const QString& label);
    virtual SettingsSliderAndValue commonAddSliderRow(const QString& label);
    virtual SettingsSliderWithEditableValue* addSliderRowWithEditableValue(const QString& label, double minimum,
                                                                           double maximum, int decimalPlaces,
                                                                           const QString& unitLabel,
                                                                           bool defaultEnabled, double defaultValue);
    virtual SliderLink* linkSliders(SettingsSliderWithEditableValue* a, SettingsSliderWithEditableValue* b,
                                    SliderLink::Type type);
    virtual SettingsAlertAndResponse addAlert(const QString& label, const QString& alertText,
                                              const QString& responseText, bool alarmed);
    QLabel* addMessageRow(const QString& text, const QList<QPixmap>& pixmaps, bool inControlColumn);
    RolloverIcon* addIconWithRolloverText(const QPixmap& pixmap, const QString& text, QWidget* anchor,
                                          QWidget* parent, QWidget* calloutParent);
    RolloverIcon* decorateRowWidgetWithRolloverIcon(QWidget* anchor, const QPixmap& pixmap, const QString& text);
    virtual FirmwareUpdateRow* addFirmwareUpdateRow(QString currentVersion, QString availableVersion,
                                                    bool updateAvailable, bool compatible);

    // Grid groups.
    virtual QFrame* beginCheckBoxGroup(const QString& label);
    virtual QPair<SettingsCheckBox*, SettingsCheckBox*> addCheckBoxGroupRow(const QString& text1,
                                                                            const QString& text2);
    virtual void endCheckBoxGroup();
    virtual void addCheckBoxGroup(const QString& label, QVector<SettingsCheckBox**> outBoxes, QStringList texts);
    void alignCheckBoxGroups(bool includeHidden);
    virtual QFrame* beginRadioGroupWithGridLayout(const QString& label);
    virtual SettingsRadioButton* addRadioButtonRowToGrid(const QString& text, int id);
    virtual void endRadioGroupWithGridLayout();
    QButtonGroup* addRadioButtonGroup(const QString& label, QVector<SettingsRadioButton**> outButtons,
                                      const QVector<QString>& texts, const QVector<unsigned>& ids, int = 0);
    void setGridRadioCell(int row, int column)
    {
        m_gridRadioRow = row;
        m_gridRadioColumn = column;
    }
    virtual QButtonGroup* beginImageButtonGroup(const QString& label, const GridSettings& settings);
    virtual QButtonGroup* beginImageButtonGroup(const GridSettings& settings);
    virtual QVector<ImageGroupButton*> addImageButtonGroupRow(const QVector<QPixmap>& pixmaps,
                                                              const QVector<unsigned>& ids,
                                                              const QVector<QString>& captions, bool plain);
    virtual void endImageButtonGroup();
    void alignImageButtonGroups(bool includeHidden);
    virtual QButtonGroup* addImageButtonGroup(const QString* label, const QVector<QPixmap>& pixmaps,
                                              const QVector<unsigned>& ids, const QVector<QString>& captions,
                                              QVector<ImageGroupButton*>* outButtons, const GridSettings& settings,
                                              bool plain);
    virtual QButtonGroup* addImageButtonGroup(const QString& label, const QVector<QPixmap>& pixmaps,
                                              const QVector<unsigned>& ids, const QVector<QString>& captions,
                                              QVector<ImageGroupButton*>* outButtons, const GridSettings& settings);
    virtual QButtonGroup* addImageButtonGroup(const QVector<QPixmap>& pixmaps, const QVector<unsigned>& ids,
                                              const QVector<QString>& captions,
                                              QVector<ImageGroupButton*>* outButtons, const GridSettings& settings);
    virtual QButtonGroup* addPlainImageButtonGroup(const QVector<QPixmap>& pixmaps, const QVector<unsigned>& ids,
                                                   const QVector<QString>& captions,
                                                   QVector<ImageGroupButton*>* outButtons,
                                                   const GridSettings& settings);
    QButtonGroup* addImageButtonGroup(const QString& label, const QVector<QPixmap*>& pixmaps,
                                      const QVector<unsigned>& ids, const QVector<QString>& captions,
                                      QVector<ImageGroupButton*>* outButtons, const GridSettings& settings);
    QFrame* createRowWithGridLayout(const QString* label, QFrame*& frame, QGridLayout*& grid,
                                    const GridSettings& settings);
    void align(const QVector<QPointer<QGridLayout>>& grids, AlignmentType type, bool includeHidden, int fixedWidth);

    void endSettingsTab();

    // Using the built tab.
    QWidget* findRowContaining(const QWidget* widget) const;
    void showRowContaining(const QWidget* widget, bool show);
    void removeRowContaining(const QWidget* widget);
    void setEnabledRowContaining(const QWidget* widget, bool enabled);
    void deleteWidget(QWidget* widget);
    bool isASectionHeaderSeperator(QWidget* widget) const;

    SettingsPage::SettingsStatus settingsStatus() const { return m_settingsStatus; }
    void setSettingsStatus(SettingsPage::SettingsStatus status);
    void checkLineEditInvalidStatus();

    virtual void onTabSelected() {}
    virtual void onTabDeselected() {}

    // For the tab's owner and tests.
    QVBoxLayout* rowLayout() const { return m_rowLayout; }
    QVBoxLayout* outerLayout() const { return m_outerLayout; }
    QWidget* content() const { return m_content; }
    CardScrollArea* scrollArea() const { return m_scrollArea; }
    CardPopupMenu* bookmarkMenu() const { return m_bookmarkMenu; }
    SettingsBookmarkButton* bookmarkButton() const { return m_bookmarkButton; }
    const QList<QWidget*>& bookmarks() const { return m_bookmarks; }
    const QVector<CardSection*>& sections() const { return m_sections; }
    RowKind lastRowKind() const { return m_lastRowKind; }
    int checkBoxGridCount() const { return m_checkBoxGrids.size(); }
    int imageGridCount() const { return m_imageGrids.size(); }

signals:
    void settingsStatusChanged();

public slots:
    virtual void onAnyControlChanged(QObject* sender);
    void onRaiseBookmarkMenu();
    void onBookmarkSelected(int id);
    void onLineEditChanged();
    void onImageGroupButtonToggled(QAbstractButton* button, bool checked);

private:
    void insertRow(QWidget* widget);
    void separatorsBefore(RowKind kind);
    void insertGroupFrame(QFrame* frame);
    void reportChanges(QObject* source);
    QButtonGroup* openImageGroup(const QString* label, const GridSettings& settings);

    RowKind m_lastRowKind = None;
    bool m_inRowGroup = false;
    bool m_suppressNextSpacer = false;
    QVBoxLayout* m_outerLayout;
    CardScrollArea* m_scrollArea;
    QVBoxLayout* m_rowLayout;
    SettingsBookmarkButton* m_bookmarkButton = nullptr;
    CardPopupMenu* m_bookmarkMenu = nullptr;
    QList<QWidget*> m_bookmarks;
    QWidget* m_radioRow = nullptr;
    QButtonGroup* m_radioGroup = nullptr;
    int m_radioNextY = 8;
    QButtonGroup* m_gridRadioGroup = nullptr;
    QFrame* m_gridRadioFrame = nullptr;
    QGridLayout* m_gridRadioLayout = nullptr;
    int m_gridRadioRow = 0;
    int m_gridRadioColumn = 0;
    QFrame* m_checkBoxGroupFrame = nullptr;
    int m_checkBoxGroupRow = 0;
    QGridLayout* m_checkBoxGroupLayout = nullptr;
    QVector<QPointer<QGridLayout>> m_checkBoxGrids;
    QFrame* m_imageGroupFrame = nullptr;
    int m_imageGroupRow = 0;
    QGridLayout* m_imageGroupLayout = nullptr;
    QButtonGroup* m_imageGroupButtons = nullptr;
    int m_imageGroupHeight = 0;
    GridSettings m_imageGroupSettings;
    QVector<QPointer<QGridLayout>> m_imageGrids;
    CardSection* m_activeSection = nullptr;
    QVector<CardSection*> m_sections;
    QList<SettingsLineEdit*> m_watchedLineEdits;
    SettingsPage::SettingsStatus m_settingsStatus = SettingsPage::SettingsUnchanged;
    QWidget* m_content;
};
