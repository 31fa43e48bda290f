// SPDX-License-Identifier: MIT
#include "textbox/x11selection.h"

#include "textbox/lazymimedata.h"

#include <QAbstractNativeEventFilter>
#include <QBasicTimer>
#include <QByteArray>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <string_view>

#if QUILLOW_HAVE_XCB && QT_CONFIG(xcb)
// Code that uses xcb stands under this macro; without it serve() does nothing and serving() is
// false.
#define QUILLOW_SERVES_X11 1
#include <xcb/xcb.h>
#endif

namespace quillow {
namespace {

// Outside the #ifdef because setPieceBytes() is built on every platform.
std::size_t gPieceBytes = 0;

#ifdef QUILLOW_SERVES_X11

// How long a transfer waits for the requestor to take a piece, as Qt's clipboard waits.
constexpr int kTimeoutMs = 5000;

// Sees X events before Qt does. request() answers a paste with the INCR type and a size; from then
// on each deletion of the property by the requestor brings propertyChanged(), which writes the
// next piece, until an empty one ends the transfer. Returning true keeps an event from Qt, and
// false leaves it to Qt's own clipboard.
class Server : public QObject, public QAbstractNativeEventFilter {
  public:
    explicit Server(xcb_connection_t* connection);
    ~Server() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    // One paste in progress: the held characters it reads from, whatever happens to the box
    // or the clipboard meanwhile.
    struct Transfer {
        // `held` tells the reader that the characters read as their own bytes. The reader is made
        // from the member `text`, as `characters` has been moved from by then.
        Transfer(xcb_window_t to, xcb_atom_t into, xcb_atom_t as,
                 std::shared_ptr<const HeldText> characters, JoinedText::Reader::Encoding encoding,
                 bool held)
            : requestor(to),
              property(into),
              type(as),
              text(std::move(characters)),
              reader(text->slice, text->breaks, encoding, held) {}
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        // Must stay declared before `reader`: members are initialised in the order of their
        // declaration, and the reader's arguments come through this pointer.
        std::shared_ptr<const HeldText> text;
        JoinedText::Reader reader;
        std::string gathered;  // short pieces, gathered into one
        // Stops when the transfer is destroyed, so erasing a transfer needs no other step.
        QBasicTimer timeout;
    };

    bool request(const xcb_selection_request_event_t& request);
    bool propertyChanged(const xcb_property_notify_event_t& event);
    std::list<Transfer>::iterator find(xcb_window_t requestor, xcb_atom_t property);
    std::size_t pieceBytes() const;
    void notify(const xcb_selection_request_event_t& request, xcb_atom_t property);

    xcb_connection_t* mConnection;
    // In bytes, and a multiple of 4.
    std::size_t mMostPerRequest;
    xcb_atom_t mClipboard = XCB_NONE;
    xcb_atom_t mUtf8String = XCB_NONE;
    xcb_atom_t mText = XCB_NONE;
    xcb_atom_t mTextPlain = XCB_NONE;
    xcb_atom_t mTextPlainUtf8 = XCB_NONE;
    xcb_atom_t mIncr = XCB_NONE;
    xcb_atom_t mClipTemporary = XCB_NONE;
    // A list, so that adding or erasing one transfer leaves references and iterators to the others
    // valid.
    std::list<Transfer> mTransfers;
};

// Becomes null by itself when the application, as parent, deletes the server.
QPointer<Server> gServer;

Server::Server(xcb_connection_t* connection)
    : QObject(QCoreApplication::instance()), mConnection(connection) {
    // A ChangeProperty request is 24 bytes, and 4 more where its length is a big request's.
    const std::size_t most = std::size_t{xcb_get_maximum_request_length(connection)} * 4;
    // xcb counts the length in units of 4 bytes: 65535 of them are 262140 bytes, which leaves
    // 262112 for data. A small limit, or the 0 of a failed connection, gives 256.
    mMostPerRequest = (most > 1024 ? most - 28 : 256) / 4 * 4;
    const std::array<std::pair<xcb_atom_t*, std::string_view>, 7> names{{
        {&mClipboard, "CLIPBOARD"},
        {&mUtf8String, "UTF8_STRING"},
        {&mText, "TEXT"},
        {&mTextPlain, "text/plain"},
        {&mTextPlainUtf8, "text/plain;charset=utf-8"},
        {&mIncr, "INCR"},
        {&mClipTemporary, "CLIP_TEMPORARY"},
    }};
    // All the names are sent before the first reply is awaited, so they cost about one round trip
    // together and not one each.
    std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
    for (std::size_t i = 0; i < names.size(); ++i)
        cookies[i] =
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(names[i].second.size()),
                            names[i].second.data());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Without a reply the atom stays XCB_NONE.
        if (xcb_intern_atom_reply_t* reply =
                xcb_intern_atom_reply(connection, cookies[i], nullptr)) {
            *names[i].first = reply->atom;
            // xcb hands its replies over to the caller, to be released with free().
            std::free(reply);
        }
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
}

Server::~Server() {
    // The connection may be gone by now: nothing is sent.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool Server::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of the type only marks an event that another client sent, so it is masked off
    // before the comparison.
    switch (event->response_type & 0x7F) {
        case XCB_SELECTION_REQUEST:
            return request(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
        case XCB_PROPERTY_NOTIFY:
            return propertyChanged(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
        default:
            return false;
    }
}

// Both the size of a piece and the threshold for serving at all: request() leaves a text that fits
// in one piece to Qt.
std::size_t Server::pieceBytes() const {
    return std::min(gPieceBytes != 0 ? gPieceBytes : X11Selection::kPieceBytes, mMostPerRequest);
}

// Window and property together name a transfer, since one window may take several pastes at once
// into different properties. Gives end() when there is none.
std::list<Server::Transfer>::iterator Server::find(xcb_window_t requestor, xcb_atom_t property) {
    return std::find_if(mTransfers.begin(), mTransfers.end(), [&](const Transfer& transfer) {
        return transfer.requestor == requestor && transfer.property == property;
    });
}

// Tells the requestor that its answer is in `property`. With an empty event mask the X server
// delivers the event to the client that created the window.
void Server::notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    // An event sent is always 32 bytes long.
    std::array<char, 32> sent{};
    // The struct is shorter than the 32 bytes that xcb_send_event() reads, so it goes through a
    // zeroed buffer of the full size.
    std::memcpy(sent.data(), &event, sizeof(event));
    xcb_send_event(mConnection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, sent.data());
}

// Each test that returns false comes before anything is sent or stored, so Qt can still answer the
// request as if it had not been looked at here.
bool Server::request(const xcb_selection_request_event_t& request) {
    QClipboard::Mode mode = QClipboard::Clipboard;
    if (request.selection == XCB_ATOM_PRIMARY)
        mode = QClipboard::Selection;
    else if (request.selection != mClipboard)
        return false;
    auto encoding = JoinedText::Reader::Encoding::Utf8;
    if (request.target == XCB_ATOM_STRING || request.target == mText)
        encoding = JoinedText::Reader::Encoding::Latin1;
    else if (request.target != mUtf8String && request.target != mTextPlain &&
             request.target != mTextPlainUtf8)
        return false;
    // An obsolete requestor names no property; Motif's takes no pieces.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    if (property == mClipTemporary) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!(mode == QClipboard::Clipboard ? clipboard->ownsClipboard() : clipboard->ownsSelection()))
        return false;
    // The clipboard may hold data of another kind, also from this application; the cast then gives
    // null and Qt serves it.
    const auto* data = dynamic_cast<const LazyMimeData*>(clipboard->mimeData(mode));
    if (data == nullptr) return false;
    // Sharing the characters keeps them alive for the transfer even if the clipboard gets new
    // contents before it ends.
    std::shared_ptr<const HeldText> text = data->held();
    if (!text || text->slice.size() <= pieceBytes()) return false;

    // The first property tells the size in bytes, at least: the bytes held where they read as
    // themselves, else a quarter of them (a "\r\n" or a U+2028 reads as one byte).
    const bool asHeld = JoinedText::readsAsHeld(text->slice, text->breaks);
    const std::size_t atLeast = asHeld ? text->slice.size() : text->slice.size() / 4;
    // Held to the largest signed 32-bit value, as the size travels in a single 32-bit item. 8 MiB
    // that do not read as held are announced as 2 MiB.
    const auto size = static_cast<std::uint32_t>(
        std::min<std::size_t>(atLeast, std::numeric_limits<std::int32_t>::max()));
    // A new request for the same window and property replaces an unfinished one; with both in the
    // list, find() would go on serving the older.
    if (const auto old = find(request.requestor, property); old != mTransfers.end())
        mTransfers.erase(old);
    // The requestor takes each piece by deleting the property, which this must hear of.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Has to come before the property is written and announced: a deletion that happens before the
    // mask is set would go unheard, and the transfer would stall until its timeout.
    xcb_change_window_attributes(mConnection, request.requestor, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, request.requestor, property, mIncr, 32,
                        1, &size);
    // `text` is moved away here, so the size and `asHeld` had to be worked out first.
    Transfer& transfer = mTransfers.emplace_back(request.requestor, property, request.target,
                                                 std::move(text), encoding, asHeld);
    transfer.timeout.start(kTimeoutMs, this);
    // Sent after the property is written, so that the requestor finds it there when it looks.
    notify(request, property);
    // xcb buffers requests; without the flush they could wait here while the requestor waits for
    // them.
    xcb_flush(mConnection);
    return true;
}

// Runs once for each piece: the deletion means that the last one, or the announced size at first,
// has been taken.
bool Server::propertyChanged(const xcb_property_notify_event_t& event) {
    const auto transfer = find(event.window, event.atom);
    if (transfer == mTransfers.end()) return false;
    if (event.state != XCB_PROPERTY_DELETE) return true;  // a piece of its own
    const std::size_t most = pieceBytes();
    // A piece shorter than `most` does not mean that the text ends; only an empty one does.
    std::string_view piece = transfer->reader.next(most);
    if (!piece.empty() && piece.size() < most) {
        // Where the text lies in many places, its pieces gather into one: each piece sent
        // costs a round trip through the requestor.
        transfer->gathered.assign(piece);
        while (transfer->gathered.size() < most) {
            // Asks only for the room left: with `most` at 8 and 3 bytes gathered, for at most 5.
            // If the text ends here, what was gathered is still sent, and the empty piece follows
            // at the next deletion.
            const std::string_view more = transfer->reader.next(most - transfer->gathered.size());
            if (more.empty()) break;
            transfer->gathered.append(more);
        }
        piece = transfer->gathered;
    }
    // The piece is written out before the call returns: the reader's bytes are free again.
    xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property,
                        transfer->type, 8, static_cast<std::uint32_t>(piece.size()), piece.data());
    if (piece.empty()) {
        // An empty piece ends the transfer.
        const xcb_window_t requestor = transfer->requestor;
        // Ends the iterator, which is why the window was copied out first.
        mTransfers.erase(transfer);
        // Another paste into the same window still depends on hearing its deletions, so the mask
        // is cleared only with the window's last transfer.
        const bool more = std::any_of(mTransfers.begin(), mTransfers.end(),
                                      [&](const Transfer& t) { return t.requestor == requestor; });
        if (!more) {
            const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
            xcb_change_window_attributes(mConnection, requestor, XCB_CW_EVENT_MASK, &none);
        }
    } else {
        // Started anew with each piece, so the limit is on the wait for one piece and not on the
        // whole paste.
        transfer->timeout.start(kTimeoutMs, this);
    }
    xcb_flush(mConnection);
    return true;
}

// Each transfer has its own timer, so the id picks out the one that ran out. Removing it stops the
// timer and lets go of the characters.
void Server::timerEvent(QTimerEvent* event) {
    // A requestor that takes no piece for so long has gone.
    mTransfers.remove_if(
        [&](const Transfer& transfer) { return transfer.timeout.timerId() == event->timerId(); });
}

#endif

}  // namespace

// May be called repeatedly: it returns early when a server exists, when there is no application
// yet or when the platform is not xcb.
void X11Selection::serve() {
#ifdef QUILLOW_SERVES_X11
    if (gServer || qGuiApp == nullptr ||
        QGuiApplication::platformName() != QLatin1StringView("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) return;
    // Owned by the application, which the constructor takes as parent.
    gServer = new Server(x11->connection());
#endif
}

bool X11Selection::serving() {
#ifdef QUILLOW_SERVES_X11
    return !gServer.isNull();
#else
    return false;
#endif
}

// Read anew for each piece, so a change also affects transfers already under way.
void X11Selection::setPieceBytes(std::size_t bytes) { gPieceBytes = bytes; }

}  // namespace quillow
