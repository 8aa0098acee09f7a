// One bus name per home: every spelling of a home (and a link to it) meets the same shell, and
// two homes never share one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QRegularExpression>

#include "support/temp_home.h"
#include "vell/shell/bus.h"
#include "vell/shell/sha1.h"

namespace vtest {
namespace {

TEST(ShellBusName, EverySpellingOfAHomeGivesOneNameAndHomesDiffer) {
    TempDir home("vell-busname"), other("vell-busname");
    std::string link = other.path() + "/link";
    ASSERT_EQ(symlink(home.path().c_str(), link.c_str()), 0);
    std::string name = vell::shell::busNameForHome(home.path());
    for (std::string spelling : {home.path() + "/", home.path() + "/.", home.path() + "/../" +
                                 home.path().substr(home.path().rfind('/') + 1), link})
        EXPECT_EQ(vell::shell::busNameForHome(spelling), name) << spelling;
    EXPECT_NE(vell::shell::busNameForHome(other.path()), name);
    // A well-formed bus name: elements of letters, digits and '_', none starting with a digit.
    EXPECT_TRUE(QRegularExpression("^io\\.vell\\.Shell\\.h[0-9a-f]{16}$").match(QString::fromStdString(name)).hasMatch())
        << name;
}

// Scripts compute the name with any SHA-1 (sha1sum): ours must be the standard one, at every
// length around the block boundaries.
TEST(ShellBusName, HashIsStandardSha1) {
    EXPECT_EQ(vell::shell::sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(vell::shell::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    std::string text;
    for (int n = 0; n < 200; ++n, text += char('a' + n % 26 + (n % 7 == 0 ? 128 - 'a' : 0))) {
        QByteArray bytes = QByteArray::fromStdString(text);
        EXPECT_EQ(vell::shell::sha1Hex(text),
                  QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString())
            << n << " bytes";
    }
}

} // namespace
} // namespace vtest
