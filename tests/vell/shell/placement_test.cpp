// Copy, move, shadow and create-from-template through a real shell, as a script does them with
// `vell`; the answers of `query` and `contents` as JSON; the service keeping to its protocol.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "host/client.h"
#include "host/shell/protocol.h"
#include "shell_fixture.h"
#include "vell/shell/bus.h"

namespace vtest {
namespace {

// Drops only the newlines at the end, so an answer of several lines keeps its inner ones and empty
// output stays empty. The tests need the bare handle, because it goes back to the client as an
// argument and is compared with handles printed elsewhere.
std::string line(const RunResult& r) {
    std::string s = r.out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// Both helpers go through the client like the tests themselves, so what they return is what a
// script would see. A failed create in folder() is recorded without ending the test, and the
// caller then goes on with whatever was printed.
class Placement : public ShellProcess {
protected:
    // A folder on the desktop; its handle text.
    std::string folder(const std::string& title, const std::string& setup = "") {
        // The setup string is passed even when empty, since the arguments go by position and the
        // desktop has to stay the one after it.
        RunResult r = vell({"create", "VellFolder", title, setup, "<VELL_DESKTOP>"});
        EXPECT_EQ(r.status, 0) << r.err;
        return line(r);
    }
    // "handle\tclass\ttitle" lines of a folder's contents.
    std::string contents(const std::string& f) { return vell({"contents", f}).out; }
};

TEST_F(Placement, EachCommandPrintsTheNewObjectWhichLivesInTheTarget) {
    std::string target = folder("Target");
    struct Case {
        const char* name;
        const char* command;
        // Decides two checks below: whether the printed handle differs from the source's, and
        // whether the source is still listed on the desktop.
        bool sourceStays;
        const char* newClass;
    };
    const Case cases[] = {
        {"copy", "copy", true, "ShTestThing"},
        {"shadow", "shadow", true, "VellShadow"},
        {"move", "move", false, "ShTestThing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own object, because a move takes its source off the desktop. The case
        // name in the title keeps an object made by an earlier case from passing the title check.
        std::string thing = createThing(std::string("Thing for ") + c.name, "NOTE=carried;");
        RunResult r = vell({c.command, thing, target});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string made = line(r);
        ASSERT_EQ(made.rfind("0x", 0), 0u) << made;
        // For copy and shadow sourceStays is true, so the handles must differ; for move it is
        // false, so they must be equal.
        EXPECT_EQ(made == thing, !c.sourceStays) << "a move keeps the handle, the others make a new object";
        EXPECT_EQ(queried(made, "class"), c.newClass);
        EXPECT_EQ(queried(made, "folder"), target);
        EXPECT_EQ(queried(made, "title"), std::string("Thing for ") + c.name);
        EXPECT_NE(contents(target).find(made + "\t" + c.newClass + "\t"), std::string::npos);
        // The tab after the handle makes the match cover the whole field; without it a handle that
        // is the beginning of a longer one would be found too.
        bool onDesktop = contents("<VELL_DESKTOP>").find(thing + "\t") != std::string::npos;
        EXPECT_EQ(onDesktop, c.sourceStays);
    }
}

TEST_F(Placement, FromTemplateMakesAFreshObjectWithTheTitleGiven) {
    std::string target = folder("Target");
    // TEMPLATE=YES is what lets from-template accept this folder; a folder created without it is
    // refused in the next test.
    std::string templ = folder("Letters", "TEMPLATE=YES;");
    RunResult named = vell({"from-template", templ, target, "Letter to Ann"});
    ASSERT_EQ(named.status, 0) << named.err;
    std::string made = line(named);
    EXPECT_NE(made, templ);
    EXPECT_EQ(queried(made, "title"), "Letter to Ann");
    EXPECT_EQ(queried(made, "class"), "VellFolder");
    EXPECT_EQ(queried(made, "folder"), target);
    // Without a title the template's is kept; the template itself stays where it was.
    RunResult plain = vell({"from-template", templ, target});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(queried(line(plain), "title"), "Letters");
    EXPECT_EQ(queried(templ, "folder"), queried("<VELL_DESKTOP>", "handle"));
}

TEST_F(Placement, RefusalsSayWhatWasWrong) {
    std::string target = folder("Target");
    std::string notTemplate = folder("Plain");
    std::string thing = createThing("Thing");
    // Status 1 is a request that was refused, status 2 a command line with the wrong number of
    // arguments, which is answered with the usage text.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // Some rows break two rules at once and so fix which one is reported. The 5000-character title
    // is used with a folder that is no template, yet the length is what must be named; the row
    // with too many arguments also names a plain object, yet the usage must come.
    const Case cases[] = {
        {"target is no folder", {"copy", notTemplate, thing}, 1, "is not a folder"},
        {"object names nothing", {"move", "0x7FFFFFF0", target}, 1, "no object has the handle 0x7FFFFFF0"},
        {"target names nothing", {"shadow", thing, "<NO_SUCH_FOLDER>"}, 1, "target folder: no object has the id"},
        {"not a template", {"from-template", notTemplate, target}, 1, "is not a template"},
        {"the trash stays put", {"move", "<VELL_SHREDDER>", target}, 1, "requests may only look at it"},
        {"a stand-in is never copied", {"copy", "<VELL_START_HERE>", target}, 1, "may not be copied"},
        {"a folder into itself", {"copy", target, target}, 1, "could not be copied"},
        {"title too long", {"from-template", notTemplate, target, std::string(5000, 'x')}, 1, "longer than the limit"},
        {"missing folder", {"copy", thing}, 2, "usage: vell copy OBJECT FOLDER"},
        {"too many", {"from-template", thing, target, "a", "b"}, 2, "usage: vell from-template"},
    };
    for (const Case& c : cases) {
        RunResult r = vell(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
    // The rows share one target, so this single look at the end covers every row that names it as
    // the destination.
    EXPECT_EQ(contents(target), "") << "nothing was placed by a refused request";
}

TEST_F(Placement, QueryAndContentsSpeakJson) {
    std::string target = folder("Target");
    // Quotes, a backslash and a tab all have to be escaped in JSON, and the tab also separates the
    // fields of the plain listing. The title must hold no semicolon, since that ends the value in
    // the setup string.
    std::string odd = "Say \"hi\"\\ \t tab";
    std::string thing = createThing("plain");
    ASSERT_EQ(vell({"setup", thing, "TITLE=" + odd + ";"}).out, "TRUE\n");
    ASSERT_EQ(vell({"move", thing, target}).status, 0);
    std::string second = createThing("Second");
    ASSERT_EQ(vell({"move", second, target}).status, 0);

    RunResult q = vell({"query", thing, "--json"});
    ASSERT_EQ(q.status, 0) << q.err;
    QJsonParseError err;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(q.out), &err);
    ASSERT_EQ(err.error, QJsonParseError::NoError) << q.out;
    QJsonObject o = doc.object();
    EXPECT_EQ(o["handle"].toString().toStdString(), thing);
    EXPECT_EQ(o["class"].toString().toStdString(), "ShTestThing");
    EXPECT_EQ(o["title"].toString().toStdString(), odd);
    EXPECT_EQ(o["folder"].toString().toStdString(), target);
    EXPECT_EQ(o["path"].toString().toStdString(), "");

    // The option stands before the folder here and after the operand in the other calls, so both
    // orders are covered.
    RunResult c = vell({"contents", "--json", target});
    ASSERT_EQ(c.status, 0) << c.err;
    doc = QJsonDocument::fromJson(QByteArray::fromStdString(c.out), &err);
    ASSERT_EQ(err.error, QJsonParseError::NoError) << c.out;
    // Keyed by handle, so the order of the array does not matter, while a missing or an extra
    // object still makes the maps differ.
    std::map<std::string, std::string> titles;
    for (const auto& v : doc.array())
        titles[v.toObject()["handle"].toString().toStdString()] = v.toObject()["title"].toString().toStdString();
    EXPECT_EQ(titles, (std::map<std::string, std::string>{{thing, odd}, {second, "Second"}}));

    RunResult empty = vell({"contents", folder("Empty"), "--json"});
    EXPECT_EQ(empty.out, "[]\n");
}

// Every method of the protocol header is served with its signatures: called with arguments of
// its in-signature it answers its out-signature or one of the protocol's own errors, never "no
// such method" or "wrong arguments"; a call outside the header gets those.
TEST_F(Placement, ServiceKeepsToTheProtocolHeader) {
    // The test talks to the bus itself here, because the client would not send a method or
    // arguments outside the protocol.
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    auto callOf = [&](const char* method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromStdString(vell::shell::busName()),
                                                        vell::protocol::kObjectPath, vell::protocol::kInterface,
                                                        method);
        m.setArguments(args);
        return bus.call(m);
    };
    for (const auto* method : vell::protocol::kMethods) {
        // One argument per character of the in-signature: u becomes 0, anything else the desktop's
        // id as a string, so "su" would give the id and then 0. This holds only for signatures of
        // single-character types; a container type would need its own handling.
        QVariantList args;
        for (const char* c = method->in; *c; ++c)
            args << (*c == 'u' ? QVariant(uint(0)) : QVariant(QStringLiteral("<VELL_DESKTOP>")));
        QDBusMessage r = callOf(method->name, args);
        // An error reply is acceptable, as 0 or the desktop may not suit a method, but its name
        // must carry the protocol's prefix. The bus's standard errors for an unknown method or
        // wrong arguments lack it and fail here.
        if (r.type() == QDBusMessage::ReplyMessage)
            EXPECT_EQ(r.signature().toStdString(), method->out) << method->name;
        else
            EXPECT_TRUE(r.errorName().startsWith(vell::protocol::kErrorPrefix))
                << method->name << ": " << r.errorName().toStdString() << " " << r.errorMessage().toStdString();
    }
    EXPECT_EQ(callOf("NoSuchMethod", {}).errorName().toStdString(), "org.freedesktop.DBus.Error.UnknownMethod");
    EXPECT_EQ(callOf(vell::protocol::kQueryObject.name, {uint(1)}).errorName().toStdString(),
              "org.freedesktop.DBus.Error.InvalidArgs");
}

} // namespace
} // namespace vtest
