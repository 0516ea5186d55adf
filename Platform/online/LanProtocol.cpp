/*
 * Turns the LAN lobby's discovery datagrams and lobby messages into bytes and back. The encoders
 * append fields to a Writer and check no limits; the decoders take the same fields in the same
 * order from a Reader and hand back nothing at all if a field is cut short, out of range or
 * followed by extra bytes. The layout therefore lives in two places, and a change to an encoder
 * needs the same change in its decoder. Nothing is kept between calls.
 */
#include "online/LanProtocol.h"

#include <cstring>

namespace online::lan {

namespace {

// Sent in both discovery datagrams; Head refuses any other value. Lobby messages carry no version.
constexpr uint8_t kVersion = 1;
constexpr char kQueryMagic[4] = {'T', 'V', 'L', 'Q'};
constexpr char kAnswerMagic[4] = {'T', 'V', 'L', 'A'};

// Grows a byte vector in the wire's order, low byte first whatever the host's own order. Lengths
// are cast down to their field's width, so the caller must keep strings, maps and payloads within
// it.
class Writer {
public:
    void U8(uint8_t v) { out.push_back(v); }
    // The low byte goes first: 47624 is 0xBA08 and is sent as 08 BA.
    void U16(uint16_t v) {
        for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    // The length byte holds at most 255. A longer string would have its length cut but all its
    // bytes written, and the reader would lose its place.
    void Short(const std::string& s) {  // u8 length
        U8(static_cast<uint8_t>(s.size()));
        Raw(s.data(), s.size());
    }
    void Long(const std::string& s) {  // u16 length
        U16(static_cast<uint16_t>(s.size()));
        Raw(s.data(), s.size());
    }
    // What both discovery datagrams begin with.
    void Head(const char (&magic)[4], uint32_t request, LobbyId lobby) {
        Raw(magic, 4);
        U8(kVersion);
        U32(request);
        U64(lobby);
    }
    void Data(const LobbyData& data) {
        U16(static_cast<uint16_t>(data.size()));
        for (const auto& [key, value] : data) {
            Short(key);
            Long(value);
        }
    }
    std::vector<uint8_t> out;
};

// A cursor over bytes it does not own, so the buffer must outlive it. Each read checks what is
// left before it touches memory and returns false if that is too little. A compound read that
// fails may already have moved the cursor or filled part of its output, which is why the decoders
// drop everything on the first false.
class Reader {
public:
    // A null pointer counts as an empty buffer whatever size is given, so every read of a field
    // then fails.
    Reader(const uint8_t* data, size_t size) : p_(data), left_(data ? size : 0) {}
    bool U8(uint8_t* v) {
        if (left_ < 1) return false;
        *v = *p_;
        Skip(1);
        return true;
    }
    bool U16(uint16_t* v) {
        uint64_t x;
        if (!Le(2, &x)) return false;
        *v = static_cast<uint16_t>(x);
        return true;
    }
    bool U32(uint32_t* v) {
        uint64_t x;
        if (!Le(4, &x)) return false;
        *v = static_cast<uint32_t>(x);
        return true;
    }
    bool U64(uint64_t* v) { return Le(8, v); }
    bool Magic(const char (&magic)[4]) {
        if (left_ < 4 || std::memcmp(p_, magic, 4) != 0) return false;
        Skip(4);
        return true;
    }
    bool Head(const char (&magic)[4], uint32_t* request, LobbyId* lobby) {
        uint8_t version;
        // The order matters: && stops at the first failure, so version is compared only once it
        // has been read.
        return Magic(magic) && U8(&version) && version == kVersion && U32(request) && U64(lobby);
    }
    // The caller's bound is checked as well as the bytes left. The text is copied by length, so
    // zero bytes inside it survive; whether it is valid UTF-8 is not checked.
    bool Text(size_t length, size_t bound, std::string* s) {
        if (length > bound || length > left_) return false;
        s->assign(reinterpret_cast<const char*>(p_), length);
        Skip(length);
        return true;
    }
    bool Short(size_t bound, std::string* s) {
        uint8_t n;
        return U8(&n) && Text(n, bound, s);
    }
    bool Long(size_t bound, std::string* s) {
        uint16_t n;
        return U16(&n) && Text(n, bound, s);
    }
    // Unlike Short and Long, this refuses a length of zero, so a Message or Say with no payload
    // does not decode.
    bool Bytes(size_t bound, std::vector<uint8_t>* bytes) {
        uint16_t n;
        if (!U16(&n) || n == 0 || n > bound || n > left_) return false;
        bytes->assign(p_, p_ + n);
        Skip(n);
        return true;
    }
    bool Data(LobbyData* data) {
        uint16_t count;
        // Each entry takes three bytes at least: a count beyond what is left
        // is refused before anything is read into the map.
        if (!U16(&count) || count > kMaxDataEntries || count * size_t{3} > left_) return false;
        for (uint16_t i = 0; i < count; ++i) {
            std::string key, value;
            if (!Short(kMaxKey, &key) || key.empty() || !Long(kMaxValue, &value)) return false;
            // emplace does not overwrite: a key that is already there makes the whole map fail.
            if (!data->emplace(std::move(key), std::move(value)).second) return false;  // twice
        }
        return true;
    }
    bool Done() const { return left_ == 0; }
    size_t Left() const { return left_; }

private:
    bool Le(int n, uint64_t* v) {
        if (left_ < static_cast<size_t>(n)) return false;
        uint64_t x = 0;
        // The byte is widened before the shift; as a plain int it could not be shifted by 32 or
        // more for the upper half of a U64. The bytes 08 BA give 0x08 | 0xBA00, which is 47624.
        for (int i = 0; i < n; ++i) x |= static_cast<uint64_t>(p_[i]) << (8 * i);
        *v = x;
        Skip(static_cast<size_t>(n));
        return true;
    }
    void Skip(size_t n) {
        p_ += n;
        left_ -= n;
    }
    const uint8_t* p_;
    size_t left_;
};

// A range test, so it relies on Hello being the lowest kind and Say the highest. A kind added
// after Say is refused until this bound moves.
bool Known(LobbyMsgKind kind) {
    return kind >= LobbyMsgKind::Hello && kind <= LobbyMsgKind::Say;
}

}  // namespace

std::vector<uint8_t> EncodeQuery(const DiscoveryQuery& query) {
    Writer w;
    w.Head(kQueryMagic, query.request, query.lobby);
    return w.out;
}

// A lobby of zero is accepted here, while DecodeAnswer refuses it.
std::optional<DiscoveryQuery> DecodeQuery(const uint8_t* data, size_t size) {
    Reader r(data, size);
    DiscoveryQuery q;
    if (!r.Head(kQueryMagic, &q.request, &q.lobby) || !r.Done()) return std::nullopt;
    return q;
}

std::vector<uint8_t> EncodeAnswer(const DiscoveryAnswer& a) {
    Writer w;
    w.Head(kAnswerMagic, a.request, a.lobby);
    w.U64(a.owner);
    w.U16(a.port);
    w.U8(a.members);
    w.U8(a.maxMembers);
    w.Data(a.data);
    return w.out;
}

std::optional<DiscoveryAnswer> DecodeAnswer(const uint8_t* data, size_t size) {
    if (size > kMaxDatagram) return std::nullopt;
    Reader r(data, size);
    DiscoveryAnswer a;
    if (!r.Head(kAnswerMagic, &a.request, &a.lobby) || !r.U64(&a.owner) || !r.U16(&a.port) ||
        !r.U8(&a.members) || !r.U8(&a.maxMembers) || !r.Data(&a.data) || !r.Done())
        return std::nullopt;
    // Fields that were read whole can still make no sense together. Zero members passes, but more
    // members than the maximum does not.
    if (a.lobby == 0 || a.owner == 0 || a.port == 0 || a.maxMembers == 0 ||
        a.maxMembers > kMaxMembers || a.members > a.maxMembers)
        return std::nullopt;
    return a;
}

std::vector<uint8_t> EncodeLobbyMsg(const LobbyMsg& m) {
    Writer w;
    w.U8(static_cast<uint8_t>(m.kind));
    // Each case writes exactly the fields that the same case in DecodeLobbyMsg reads; the kind
    // byte alone tells the receiver which layout follows.
    switch (m.kind) {
        case LobbyMsgKind::Hello:
            w.U64(m.user);
            w.U64(m.lobby);
            w.Short(m.name);
            break;
        case LobbyMsgKind::Welcome:
            w.U64(m.lobby);
            w.U64(m.owner);
            w.U8(m.maxMembers);
            w.U8(static_cast<uint8_t>(m.members.size()));
            for (const MemberRecord& member : m.members) {
                w.U64(member.id);
                w.Short(member.name);
            }
            w.Data(m.data);
            break;
        case LobbyMsgKind::Refuse: w.U8(m.code); break;
        case LobbyMsgKind::MemberJoined:
            w.U64(m.user);
            w.Short(m.name);
            break;
        case LobbyMsgKind::MemberLeft:
            w.U64(m.user);
            w.U8(m.code);
            break;
        case LobbyMsgKind::Data:
            w.Short(m.key);
            w.Long(m.value);
            break;
        case LobbyMsgKind::Message:
            w.U64(m.user);
            w.U16(static_cast<uint16_t>(m.bytes.size()));
            w.Raw(m.bytes.data(), m.bytes.size());
            break;
        case LobbyMsgKind::Say:
            w.U16(static_cast<uint16_t>(m.bytes.size()));
            w.Raw(m.bytes.data(), m.bytes.size());
            break;
    }
    return w.out;
}

std::optional<LobbyMsg> DecodeLobbyMsg(const uint8_t* data, size_t size) {
    Reader r(data, size);
    uint8_t kind;
    if (!r.U8(&kind) || !Known(static_cast<LobbyMsgKind>(kind))) return std::nullopt;
    LobbyMsg m;
    m.kind = static_cast<LobbyMsgKind>(kind);
    // Stays false unless a case sets it, so a kind without a case here is refused.
    bool ok = false;
    switch (m.kind) {
        case LobbyMsgKind::Hello:
            ok = r.U64(&m.user) && r.U64(&m.lobby) && r.Short(kMaxName, &m.name) && m.user != 0 &&
                 m.lobby != 0;
            break;
        case LobbyMsgKind::Welcome: {
            uint8_t count;
            // A member takes nine bytes at least, eight for the id and one for the name's length:
            // a count of 4 needs 36 bytes left, or the message is refused before the list is read.
            ok = r.U64(&m.lobby) && r.U64(&m.owner) && r.U8(&m.maxMembers) && r.U8(&count) &&
                 m.lobby != 0 && m.owner != 0 && m.maxMembers != 0 && m.maxMembers <= kMaxMembers &&
                 count <= m.maxMembers && count * size_t{9} <= r.Left();
            for (uint8_t i = 0; ok && i < count; ++i) {
                MemberRecord member;
                ok = r.U64(&member.id) && r.Short(kMaxName, &member.name) && member.id != 0;
                // A repeated id refuses the whole message. The scan over earlier members stays
                // short because count is at most kMaxMembers.
                for (const MemberRecord& seen : m.members) ok = ok && seen.id != member.id;
                if (ok) m.members.push_back(std::move(member));
            }
            ok = ok && r.Data(&m.data);
            break;
        }
        case LobbyMsgKind::Refuse:
            // Only codes from DoesNotExist to Error pass, so a new refusal code must lie between
            // them or move a bound.
            ok = r.U8(&m.code) && m.code >= static_cast<uint8_t>(LobbyEnterResult::DoesNotExist) &&
                 m.code <= static_cast<uint8_t>(LobbyEnterResult::Error);
            break;
        case LobbyMsgKind::MemberJoined:
            ok = r.U64(&m.user) && r.Short(kMaxName, &m.name) && m.user != 0;
            break;
        case LobbyMsgKind::MemberLeft:
            ok = r.U64(&m.user) && r.U8(&m.code) && m.user != 0 &&
                 (m.code == static_cast<uint8_t>(MemberChange::Left) ||
                  m.code == static_cast<uint8_t>(MemberChange::Disconnected));
            break;
        case LobbyMsgKind::Data:
            ok = r.Short(kMaxKey, &m.key) && !m.key.empty() && r.Long(kMaxValue, &m.value);
            break;
        case LobbyMsgKind::Message:
            ok = r.U64(&m.user) && m.user != 0 && r.Bytes(kMaxLobbyMessage, &m.bytes);
            break;
        case LobbyMsgKind::Say: ok = r.Bytes(kMaxLobbyMessage, &m.bytes); break;
    }
    // Leftover bytes refuse the message too, so a field appended to a kind breaks receivers that
    // do not know it.
    if (!ok || !r.Done()) return std::nullopt;
    return m;
}

// Cuts a name to at most kMaxName bytes, the bound that decoding puts on names, without splitting
// a UTF-8 character. name[cut] is the first byte dropped: if it is the third byte of a character,
// cut goes back two and the whole character is left out.
std::string BoundName(const std::string& name) {
    if (name.size() <= kMaxName) return name;
    size_t cut = kMaxName;
    // Back off continuation bytes so the cut lands on a sequence start.
    while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

}  // namespace online::lan
