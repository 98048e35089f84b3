/*
 * Drives RegistryStore, which keeps registry-like values in an ini file, through its public calls.
 * The first two tests work on a file in a temporary directory, so nothing carries over from one to
 * the other. One closes a store and reads the file back through a second one, the other follows
 * how keys come and go with their values. The last test needs no stored values: it covers path
 * splitting, root handles and the default file name.
 */
#include "platform/core/RegistryStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(RegistryStore, ValuesByPathWithoutRegardToCaseAndKeptInTheFile)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("registry.ini"));
    const QString key = QStringLiteral("Software\\Brunvall\\WebService");
    {
        // The inner scope destroys this store before the second one opens the same file, so the
        // reads below depend on what reached the file, not on values still in memory.
        RegistryStore store(file);
        store.WriteString(RegistryRoot::LocalMachine, key, QStringLiteral("Setting1"), QStringLiteral("  pad  "));
        // A text that looks like a typed number must stay a text: ReadString gives it back whole,
        // and ReadInteger on it throws.
        store.WriteString(RegistryRoot::LocalMachine, key, QStringLiteral("Text"), QStringLiteral("dword:1"));
        store.WriteInteger(RegistryRoot::LocalMachine, key, QStringLiteral("Count"), -2);
        // A null name addresses the key's default value, which ValueNames later lists as an empty
        // name.
        store.WriteString(RegistryRoot::LocalMachine, key, QString(), QStringLiteral("default"));
        store.WriteString(RegistryRoot::CurrentUser, key, QStringLiteral("Setting1"), QStringLiteral("user"));
    }
    RegistryStore store(file);
    // Differs from the written key in case and by a trailing backslash; both must be ignored for
    // the lookup to hit.
    const QString lower = QStringLiteral("software\\BRUNVALL\\webservice\\");
    EXPECT_EQ(store.ReadString(RegistryRoot::LocalMachine, lower, QStringLiteral("setting1")), QStringLiteral("  pad  "));
    EXPECT_EQ(store.ReadString(RegistryRoot::LocalMachine, key, QStringLiteral("Text")), QStringLiteral("dword:1"));
    EXPECT_EQ(store.ReadInteger(RegistryRoot::LocalMachine, key, QStringLiteral("count")), -2);
    EXPECT_EQ(store.ReadString(RegistryRoot::LocalMachine, key, QString()), QStringLiteral("default"));
    EXPECT_EQ(store.ReadString(RegistryRoot::CurrentUser, key, QStringLiteral("Setting1")), QStringLiteral("user"));
    // A missing string reads as empty, but a missing integer throws, as does reading a value as
    // the other type.
    EXPECT_EQ(store.ReadString(RegistryRoot::LocalMachine, key, QStringLiteral("Missing")), QString());
    EXPECT_THROW(store.ReadInteger(RegistryRoot::LocalMachine, key, QStringLiteral("Missing")), ERegistryException);
    EXPECT_THROW(store.ReadInteger(RegistryRoot::LocalMachine, key, QStringLiteral("Text")), ERegistryException);
    EXPECT_THROW(store.ReadString(RegistryRoot::LocalMachine, key, QStringLiteral("Count")), ERegistryException);
    EXPECT_THROW(store.WriteString(RegistryRoot::LocalMachine, key, QStringLiteral("a=b"), QString()), ERegistryException);
    // Names come back in the order written, not sorted ("Count" would lead), and spelled as first
    // written. The refused "a=b" has left no entry.
    EXPECT_EQ(store.ValueNames(RegistryRoot::LocalMachine, key),
              (QStringList{"Setting1", "Text", "Count", QString()}));
}

TEST(RegistryStore, KeysExistThroughTheirSubKeysAndAreDeletedWithThem)
{
    testsupport::TempDir dir;
    RegistryStore store(dir.file(QStringLiteral("registry.ini")));
    store.WriteString(RegistryRoot::LocalMachine, QStringLiteral("Software\\Brunvall\\A"), QStringLiteral("v"),
                      QStringLiteral("1"));
    store.WriteString(RegistryRoot::LocalMachine, QStringLiteral("Software\\Brunvall\\AB"), QStringLiteral("v"),
                      QStringLiteral("2"));
    // No value was written to this key itself; it exists because A and AB lie below it.
    EXPECT_TRUE(store.KeyExists(RegistryRoot::LocalMachine, QStringLiteral("software\\brunvall")));
    EXPECT_TRUE(store.KeyExists(RegistryRoot::LocalMachine, QStringLiteral("Software\\Brunvall\\A")));
    EXPECT_FALSE(store.KeyExists(RegistryRoot::CurrentUser, QStringLiteral("Software\\Brunvall")));
    // "V" removes the value written as "v". It was AB's only one, so the key goes with it.
    store.DeleteValue(RegistryRoot::LocalMachine, QStringLiteral("Software\\Brunvall\\AB"), QStringLiteral("V"));
    EXPECT_FALSE(store.KeyExists(RegistryRoot::LocalMachine, QStringLiteral("Software\\Brunvall\\AB")));
    // Takes the sub key A along, which leaves nothing under Software, so that parent stops
    // existing too.
    store.DeleteKey(RegistryRoot::LocalMachine, QStringLiteral("Software\\Brunvall"));
    EXPECT_FALSE(store.KeyExists(RegistryRoot::LocalMachine, QStringLiteral("Software")));
}

TEST(RegistryStore, PathsAndRoots)
{
    RegistryRoot root{};
    QString key;
    // ASSERT rather than EXPECT, since root and key are worth checking only after a successful
    // split.
    ASSERT_TRUE(RegistryStore::SplitPath(QStringLiteral("HKLM\\Software\\Brunvall\\WebService"), root, key));
    EXPECT_EQ(root, RegistryRoot::LocalMachine);
    EXPECT_EQ(key, QStringLiteral("Software\\Brunvall\\WebService"));
    ASSERT_TRUE(RegistryStore::SplitPath(QStringLiteral("hkey_current_user\\X"), root, key));
    EXPECT_EQ(root, RegistryRoot::CurrentUser);
    EXPECT_FALSE(RegistryStore::SplitPath(QStringLiteral("HKXX\\X"), root, key));
    // The predefined handles run from 0x80000000 to 0x80000006 inclusive; the four checks sit on
    // both sides of each end.
    EXPECT_TRUE(IsPredefinedRegistryRoot(0x80000000u));
    EXPECT_TRUE(IsPredefinedRegistryRoot(0x80000006u));
    EXPECT_FALSE(IsPredefinedRegistryRoot(0x80000007u));
    EXPECT_FALSE(IsPredefinedRegistryRoot(0x7FFFFFFFu));
    EXPECT_TRUE(RegistryStore::DefaultFileName().startsWith(testsupport::sandboxRoot()));
}
