// The plug-in module as the host loads it: its metadata, the resource folder it picks and its one
// family.
#include "AdminUtilityPlugin.h"
#include "TestFolder.h"
#include "VisibleDevice.h"

#include <QDir>
#include <QJsonObject>
#include <QMainWindow>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(LegacyPlugin, LoadsWithItsMetadataAndHandsOverOneFamily)
{
    QPluginLoader loader(QStringLiteral(IXOR_LEGACY_PLUGIN));
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(), "com.corvanedesign.AdminUtility.IxorPlugin");
    EXPECT_EQ(meta.value("className").toString(), "IxorPlugin");
    EXPECT_EQ(meta.value("MetaData").toObject().value("version").toString(), "1.0.0");
    QObject* root = loader.instance();
    ASSERT_NE(root, nullptr) << loader.errorString().toStdString();
    auto* plugin = qobject_cast<AdminUtilityPlugin*>(root);
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(plugin->families().isEmpty());

    // Where the resources are looked for: "Resources", else three levels up, else unchanged.
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    QDir base(top.path());
    ASSERT_TRUE(testsupport::madeFolder(top.path(), "own/Resources"));
    ASSERT_TRUE(testsupport::madeFolder(top.path(), "Resources"));
    ASSERT_TRUE(testsupport::madeFolder(top.path(), "a/b/c"));
    ASSERT_TRUE(testsupport::madeFolder(top.path(), "none"));
    const auto location = [root] { return root->property("firmwareResourceFolder").toString(); };
    QMainWindow window;
    EXPECT_TRUE(plugin->initialise(QDir(base.filePath("own")), &window));
    EXPECT_EQ(location(), QDir(base.filePath("own/Resources")).absolutePath());
    EXPECT_TRUE(plugin->initialise(QDir(base.filePath("a/b/c")), &window));
    EXPECT_EQ(location(), QDir(base.filePath("Resources")).absolutePath());
    EXPECT_TRUE(plugin->initialise(QDir(base.filePath("none")), &window));
    EXPECT_EQ(location(), QDir(base.filePath("Resources")).absolutePath());

    // One family per initialise, each a child of the window.
    ASSERT_EQ(plugin->families().size(), 3);
    Family* family = plugin->families().first();
    EXPECT_EQ(family->getName(), "IXOR");
    EXPECT_EQ(family->parent(), &window);
    EXPECT_TRUE(family->getBuildInfo().startsWith("** Build information\n"));
}
