#pragma once

// The "Documentation" tab of a switcher's card: the model's manual, the read-me and the licence
// as three buttons. A document is opened with the desktop's default application from beside the
// setup utility ("../../../" above its folder) or else from the installation folder; one that is
// in neither place gets a short message naming it. Tests replace the opener and the two folders.
#include "IxorKavoConnectedDevice.h"
#include "KavoSettingsPage.h"

#include <QUrl>

#include <functional>
#include <memory>

class IxorKavoDocumentationTab : public KavoSettingsTab {
    Q_OBJECT
public:
    enum Document { Manual = 0, Licence = 1, Readme = 2 };
    using Opener = std::function<bool(const QUrl&)>;

    IxorKavoDocumentationTab(std::shared_ptr<IxorKavoConnectedDevice> const& device, QWidget* parent);

    void revertChanges() override {}
    void applyChanges() override {}
    bool listsEdits() const override { return true; } // it has none
    void buildDocumentationSection();

    // "Manuals/<manual>", "Documents/License.rtf", "Documents/ReadMe.rtf"; "" for another id.
    QString relativeName(int document) const;
    QString besideFolder() const;
    QString installationFolder() const;

    // Test seams: the opener (QDesktopServices::openUrl by default) and the two folders.
    static void setOpenerForTesting(Opener opener);
    static void setFoldersForTesting(QString beside, QString installation);

public slots:
    void onDocumentClicked(int document);

private:
    uint16_t m_productId;
};
