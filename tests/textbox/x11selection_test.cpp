// SPDX-License-Identifier: MIT
// What another program on the same X display gets when it pastes a box's copy or selection:
// the same bytes, of the same type, for every text target, whether Qt's clipboard serves them
// whole or the box serves them in pieces, and whatever happens to the box meanwhile. Runs under
// Xvfb (tests/textbox/CMakeLists.txt); on any other platform the cases skip.
#include "textbox/lazymimedata.h"
#include "textbox/longlineedit.h"
#include "textbox/richtextbox.h"
#include "textbox/scenetextedit.h"
#include "textbox/x11selection.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <type_traits>

namespace quillow {
namespace {

// Another program: pastes through a connection of its own, a step at a time, while this
// program's event loop serves it.
class Paster {
  public:
    Paster() : mConnection(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
        mWindow = xcb_generate_id(mConnection);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, mWindow, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
        mProperty = atom("QUILLOW_PASTED");
    }
    ~Paster() { xcb_disconnect(mConnection); }
    Paster(const Paster&) = delete;
    Paster& operator=(const Paster&) = delete;

    xcb_atom_t atom(const std::string& name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            mConnection,
            xcb_intern_atom(mConnection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return atom;
    }

    // Asks for `selection` as `target`; false where the owner refuses.
    bool ask(const std::string& selection, const std::string& target) {
        mBytes.clear();
        mPieces = 0;
        mIncremental = false;
        mDone = false;
        xcb_convert_selection(mConnection, mWindow, atom(selection), atom(target), mProperty,
                              XCB_CURRENT_TIME);
        xcb_flush(mConnection);
        xcb_generic_event_t* event = waitFor([this](const xcb_generic_event_t* e) {
            return (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
                   reinterpret_cast<const xcb_selection_notify_event_t*>(e)->requestor == mWindow;
        });
        const bool answered =
            event && reinterpret_cast<xcb_selection_notify_event_t*>(event)->property != XCB_NONE;
        std::free(event);
        if (!answered) return false;
        const std::optional<std::string> first = take();
        if (!first) return false;
        if (mType == atom("INCR")) {
            mIncremental = true;
        } else {
            mBytes = *first;
            mDone = true;
        }
        return true;
    }

    // Takes the next piece of a transfer in pieces; false at its end.
    bool takePiece() {
        if (mDone) return false;
        xcb_generic_event_t* event = waitFor([this](const xcb_generic_event_t* e) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            return (e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && notify->window == mWindow &&
                   notify->atom == mProperty && notify->state == XCB_PROPERTY_NEW_VALUE;
        });
        std::free(event);
        const std::optional<std::string> piece = event ? take() : std::nullopt;
        if (!piece || piece->empty()) {
            mDone = true;
            return false;
        }
        mBytes += *piece;
        ++mPieces;
        return true;
    }

    // Everything pasted, or nothing where the owner refused or stopped answering.
    std::optional<std::string> paste(const std::string& selection, const std::string& target) {
        if (!ask(selection, target)) return std::nullopt;
        return finish();
    }
    std::optional<std::string> finish() {
        while (takePiece()) {
        }
        if (!mDone) return std::nullopt;
        return mBytes;
    }

    bool incremental() const { return mIncremental; }
    int pieces() const { return mPieces; }
    // The type of the last property read.
    xcb_atom_t type() const { return mType; }

  private:
    // The property's value, deleted as it is read (which tells the owner to go on).
    std::optional<std::string> take() {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            mConnection,
            xcb_get_property(mConnection, 1, mWindow, mProperty, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             std::numeric_limits<std::uint32_t>::max() / 4),
            nullptr);
        xcb_flush(mConnection);
        if (!reply) return std::nullopt;
        mType = reply->type;
        std::string value(static_cast<const char*>(xcb_get_property_value(reply)),
                          static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
        return value;
    }

    // The first event of this connection that `wanted` takes, while this program's events are
    // handled; none where none comes in a long while (a hung transfer fails, it does not hang).
    xcb_generic_event_t* waitFor(const std::function<bool(const xcb_generic_event_t*)>& wanted) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < giveUp) {
            QCoreApplication::processEvents();
            while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) {
                if (wanted(event)) return event;
                std::free(event);
            }
            if (xcb_connection_has_error(mConnection)) return nullptr;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return nullptr;
    }

    xcb_connection_t* mConnection;
    xcb_window_t mWindow = XCB_NONE;
    xcb_atom_t mProperty = XCB_NONE;
    xcb_atom_t mType = XCB_NONE;
    std::string mBytes;
    bool mIncremental = false;
    bool mDone = true;
    int mPieces = 0;
};

// A box of each kind, as the tests drive it.
struct Box {
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget&, const std::string&)> setText;
    std::function<void(QWidget&)> selectAll;
    std::function<void(QWidget&)> copy;
    // Replaces bytes [from, to) by `utf8` as an edit does.
    std::function<void(QWidget&, std::uint64_t, std::uint64_t, std::string_view)> replace;
};

template <class T>
Box boxOf() {
    return {
        []() -> std::unique_ptr<QWidget> {
            if constexpr (std::is_same_v<T, SceneTextEdit>)
                return std::make_unique<T>(QString());
            else
                return std::make_unique<T>();
        },
        [](QWidget& box, const std::string& text) {
            if constexpr (std::is_same_v<T, LongLineEdit>)
                static_cast<T&>(box).setText(text);
            else
                static_cast<T&>(box).setJoinedText(text);
        },
        [](QWidget& box) { static_cast<T&>(box).selectAll(); },
        [](QWidget& box) { static_cast<T&>(box).copy(); },
        [](QWidget& box, std::uint64_t from, std::uint64_t to, std::string_view utf8) {
            static_cast<T&>(box).replace(from, to, utf8);
        },
    };
}

struct Case {
    const char* name;
    Box box;
    std::string text;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Longer than a paragraph, so that a copy spans several, and with an edit inside, so that they
// come from several sources.
std::string repeated(const std::string& unit) {
    std::string text;
    while (text.size() < 9000) text += unit;
    return text;
}

const std::string kRecords = repeated("objectelement { \"tree\" (12.5 0 -3.25) }\n");
const std::string kBreaks = repeated(
    "a\r\nb\rc\xE2\x80\xA8"
    "d\xE2\x80\xA9"
    "e\xC2\xA0"
    "f \xCE\xA9 \xF0\x9F\x98\x80 \xC3\xBC\n");

const char* const kTargets[] = {"UTF8_STRING", "text/plain", "text/plain;charset=utf-8", "STRING",
                                "TEXT"};

class X11SelectionTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1StringView("xcb"))
            GTEST_SKIP() << "needs an X server (ctest runs this under Xvfb)";
        X11Selection::setPieceBytes(61);
        fill();
    }
    // A box of the case's kind holding its text, with an edit in the middle: the text then lies
    // in three sources.
    void fill() {
        const Case& c = GetParam();
        mBox = c.box.make();
        mBox->show();
        c.box.setText(*mBox, c.text);
        const std::size_t lineEnd = c.text.find('\n', 4000);
        c.box.replace(*mBox, lineEnd, lineEnd + 1, "edit\n");
    }
    void TearDown() override { X11Selection::setPieceBytes(0); }

    // What a paste of every target gives, served whole by Qt's clipboard and in pieces by the
    // box: the characters the program itself pastes, as UTF-8 or as Latin-1.
    void expectSameBytesEitherWay(const std::string& selection) {
        const QString inside = QGuiApplication::clipboard()->text(
            selection == "PRIMARY" ? QClipboard::Selection : QClipboard::Clipboard);
        ASSERT_FALSE(inside.isEmpty());
        for (const std::string target : kTargets) {
            SCOPED_TRACE(target);
            const bool latin1 = target == "STRING" || target == "TEXT";
            const QByteArray expected = latin1 ? inside.toLatin1() : inside.toUtf8();
            Paster paster;
            X11Selection::setPieceBytes(std::numeric_limits<std::size_t>::max());
            const std::optional<std::string> whole = paster.paste(selection, target);
            EXPECT_FALSE(paster.incremental());
            EXPECT_EQ(paster.type(), paster.atom(target));
            X11Selection::setPieceBytes(61);
            const std::optional<std::string> pieces = paster.paste(selection, target);
            EXPECT_TRUE(paster.incremental());
            EXPECT_GT(paster.pieces(), 50);
            EXPECT_EQ(paster.type(), paster.atom(target));
            EXPECT_EQ(whole, expected.toStdString());
            EXPECT_EQ(pieces, expected.toStdString());
        }
    }

    std::unique_ptr<QWidget> mBox;
};

TEST_P(X11SelectionTest, ACopyPastesTheSameBytesForEveryTarget) {
    GetParam().box.selectAll(*mBox);
    GetParam().box.copy(*mBox);
    ASSERT_TRUE(X11Selection::serving());
    expectSameBytesEitherWay("CLIPBOARD");
    // And inside the program, as before.
    const std::string inside = QGuiApplication::clipboard()->text().toStdString();
    Paster paster;
    X11Selection::setPieceBytes(std::numeric_limits<std::size_t>::max());
    EXPECT_EQ(paster.paste("CLIPBOARD", "UTF8_STRING"), inside);
}

TEST_P(X11SelectionTest, TheSelectionPastesTheSameBytesForEveryTarget) {
    GetParam().box.selectAll(*mBox);
    expectSameBytesEitherWay("PRIMARY");
}

// A paste under way reads the characters copied, whatever happens meanwhile: the box is edited,
// given a new text, copies again or is closed.
TEST_P(X11SelectionTest, APasteUnderWayReadsWhatWasCopied) {
    const Box& box = GetParam().box;
    const std::function<void()> meanwhile[] = {
        [&] { box.replace(*mBox, 0, 6000, "x"); },
        [&] { box.setText(*mBox, "something else"); },
        [&] {
            box.setText(*mBox, "a new copy");
            box.selectAll(*mBox);
            box.copy(*mBox);
        },
        [&] { mBox.reset(); },
    };
    int row = 0;
    for (const std::function<void()>& change : meanwhile) {
        SCOPED_TRACE(row++);
        fill();
        box.selectAll(*mBox);
        box.copy(*mBox);
        const std::string copied = QGuiApplication::clipboard()->text().toUtf8().toStdString();
        Paster paster;
        ASSERT_TRUE(paster.ask("CLIPBOARD", "UTF8_STRING"));
        ASSERT_TRUE(paster.incremental());
        ASSERT_TRUE(paster.takePiece());
        change();
        EXPECT_EQ(paster.finish(), copied);
    }
    // A paste now reads the last copy, which outlives its box.
    EXPECT_EQ(Paster().paste("CLIPBOARD", "UTF8_STRING"),
              QGuiApplication::clipboard()->text().toUtf8().toStdString());
}

TEST_P(X11SelectionTest, TheSelectionUnderWayOutlivesItsBox) {
    GetParam().box.selectAll(*mBox);
    const std::string selected =
        QGuiApplication::clipboard()->text(QClipboard::Selection).toUtf8().toStdString();
    Paster paster;
    ASSERT_TRUE(paster.ask("PRIMARY", "UTF8_STRING"));
    ASSERT_TRUE(paster.takePiece());
    mBox.reset();
    EXPECT_EQ(paster.finish(), selected);
    // Once the box is gone its selection reads as nothing, as before.
    EXPECT_EQ(Paster().paste("PRIMARY", "UTF8_STRING"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, X11SelectionTest,
    ::testing::Values(Case{"records_in_a_scene_text", boxOf<SceneTextEdit>(), kRecords},
                      Case{"breaks_in_a_scene_text", boxOf<SceneTextEdit>(), kBreaks},
                      Case{"breaks_in_a_rich_text_box", boxOf<RichTextBox>(), kBreaks},
                      Case{"breaks_in_a_long_line", boxOf<LongLineEdit>(), kBreaks}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillow
