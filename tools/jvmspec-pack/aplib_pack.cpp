#include "jvmspec-pack/aplib_pack.h"

#include <algorithm>
#include <bit>
#include <limits>

// The stream is a first plain byte followed by tokens, each introduced by tag bits that are
// gathered in tag bytes interleaved with the data bytes:
//   0         literal byte
//   111 xxxx  one byte from 1 to 15 positions back, or a zero byte for 0
//   110 b     a match of 2 or 3 bytes from up to 127 back (b = offset << 1 | length - 2);
//             b = 0 ends the stream
//   10 g ...  a match with a gamma-coded offset high part, an offset low byte and a gamma-coded
//             length; right after a literal, the high part 2 repeats the last offset instead
// The parse is chosen by a shortest-path search over the bit cost of every token that can start
// at each position, with candidate matches from hash chains.

namespace vel {

namespace {

constexpr std::size_t kHashBits = 16;
constexpr std::size_t kChainDepth = 96;    // positions tried per hash chain walk
constexpr std::size_t kLongMatch = 256;    // a match this long is taken without further search
constexpr std::uint32_t kShortMatchReach = 127;
constexpr std::uint32_t kSingleByteReach = 15;
constexpr std::uint64_t kUnreached = std::numeric_limits<std::uint64_t>::max();

enum class Token : std::uint8_t { kLiteral, kSingleByte, kShortMatch, kRepeatMatch, kGammaMatch };

// Bits of the interleaved gamma code of v (v >= 2): two per bit below the leading one.
std::uint64_t GammaBits(std::uint64_t v) { return 2 * (std::bit_width(v) - 1); }

// The gamma-coded length of a far match is shortened by the offset's range.
std::uint32_t LengthBias(std::uint32_t offset) {
    std::uint32_t bias = 0;
    if (offset >= 32000) ++bias;
    if (offset >= 1280) ++bias;
    if (offset < 128) bias += 2;
    return bias;
}

std::uint64_t GammaHigh(std::uint32_t offset, bool last_was_match) { return (offset >> 8) + (last_was_match ? 2 : 3); }

std::uint64_t GammaMatchBits(std::uint32_t offset, std::uint32_t length, bool last_was_match) {
    return 2 + GammaBits(GammaHigh(offset, last_was_match)) + 8 + GammaBits(length - LengthBias(offset));
}

class BitStream {
public:
    void Bit(unsigned bit) {
        if (bits_left_ == 0) {
            tag_position_ = out_.size();
            out_.push_back(0);
            bits_left_ = 8;
        }
        --bits_left_;
        if (bit) out_[tag_position_] |= static_cast<std::uint8_t>(1u << bits_left_);
    }
    void Bits(unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) Bit((value >> i) & 1u);
    }
    void Byte(std::uint8_t byte) { out_.push_back(byte); }
    void Gamma(std::uint64_t v) {
        for (int i = std::bit_width(v) - 2; i >= 0; --i) {
            Bit((v >> i) & 1u);
            Bit(i > 0);
        }
    }
    std::vector<std::uint8_t> Take() { return std::move(out_); }

private:
    std::vector<std::uint8_t> out_;
    std::size_t tag_position_ = 0;
    int bits_left_ = 0;
};

struct Match {
    std::uint32_t offset;
    std::uint32_t length;
};

// Hash chains over three-byte prefixes; positions are inserted in order.
class MatchFinder {
public:
    explicit MatchFinder(std::span<const std::uint8_t> data)
        : data_(data), head_(std::size_t{1} << kHashBits, kNone), previous_(data.size(), kNone) {}

    void Insert(std::size_t position) {
        if (position + 3 > data_.size()) return;
        auto& head = head_[Hash(position)];
        previous_[position] = head;
        head = static_cast<std::uint32_t>(position);
    }

    // Matches of three bytes or more before `position`, nearest first, each longer than the last.
    void FindMatches(std::size_t position, std::vector<Match>& matches) const {
        matches.clear();
        if (position + 3 > data_.size()) return;
        std::size_t longest = 2;
        std::uint32_t candidate = head_[Hash(position)];
        for (std::size_t depth = 0; candidate != kNone && depth < kChainDepth; ++depth) {
            std::size_t length = MatchLength(position, position - candidate);
            if (length > longest) {
                longest = length;
                matches.push_back({static_cast<std::uint32_t>(position - candidate), static_cast<std::uint32_t>(length)});
                if (position + length == data_.size()) break;
            }
            candidate = previous_[candidate];
        }
    }

    // How many bytes at `position` repeat those `offset` bytes back (up to `limit`).
    std::size_t MatchLength(std::size_t position, std::size_t offset,
                            std::size_t limit = std::numeric_limits<std::size_t>::max()) const {
        std::size_t length = 0;
        std::size_t end = position + std::min(limit, data_.size() - position);
        while (position + length < end && data_[position + length] == data_[position + length - offset]) {
            ++length;
        }
        return length;
    }

private:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    std::size_t Hash(std::size_t position) const {
        std::uint32_t v = std::uint32_t{data_[position]} << 16 | std::uint32_t{data_[position + 1]} << 8 | data_[position + 2];
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    std::span<const std::uint8_t> data_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> previous_;
};

// The cheapest known way to reach a position: its cost, the token that ends there and the coder
// state after it.
struct Node {
    std::uint64_t cost = kUnreached;
    Token token = Token::kLiteral;
    std::uint32_t offset = 0;
    std::uint32_t length = 1;
    std::uint32_t last_offset = 0;  // 0 while no match has set one
    bool last_was_match = false;
};

class Parser {
public:
    explicit Parser(std::span<const std::uint8_t> data) : data_(data), finder_(data), nodes_(data.size() + 1) {}

    // The tokens of the cheapest parse, in stream order (the first plain byte not included).
    std::vector<Node> Run() {
        nodes_[1].cost = 8;
        std::size_t search_from = 1;
        finder_.Insert(0);
        std::vector<Match> matches;
        for (std::size_t i = 1; i < data_.size(); ++i) {
            if (i >= search_from) {
                finder_.FindMatches(i, matches);
                search_from = Expand(i, matches);
            }
            finder_.Insert(i);
        }
        return Path();
    }

private:
    void Offer(std::size_t from, Token token, std::uint32_t offset, std::uint32_t length, std::uint64_t bits) {
        const Node& start = nodes_[from];
        Node& target = nodes_[from + length];
        std::uint64_t cost = start.cost + bits;
        if (cost >= target.cost) return;
        target.cost = cost;
        target.token = token;
        target.offset = offset;
        target.length = length;
        bool match = token == Token::kShortMatch || token == Token::kRepeatMatch || token == Token::kGammaMatch;
        target.last_was_match = match;
        target.last_offset = (token == Token::kShortMatch || token == Token::kGammaMatch) ? offset : start.last_offset;
    }

    // Offers every token that can start at `i`; returns the next position worth searching from
    // (past a very long match, the positions inside it are not expanded).
    std::size_t Expand(std::size_t i, const std::vector<Match>& matches) {
        const Node start = nodes_[i];
        Offer(i, Token::kLiteral, 0, 1, 9);
        OfferSingleByte(i);
        OfferShortMatches(i);
        if (!start.last_was_match && start.last_offset != 0 && start.last_offset <= i) {
            std::size_t length = finder_.MatchLength(i, start.last_offset);
            for (std::uint32_t l = 2; l <= Capped(length); ++l) Offer(i, Token::kRepeatMatch, start.last_offset, l, 4 + GammaBits(l));
            if (length > kLongMatch) {
                Offer(i, Token::kRepeatMatch, start.last_offset, static_cast<std::uint32_t>(length), 4 + GammaBits(length));
            }
        }
        if (matches.empty()) return i + 1;
        std::uint32_t longest = matches.back().length;
        // For each length, the nearest match that is long enough and codable at that length.
        std::size_t first = 0;
        for (std::uint32_t l = 3; l <= Capped(longest); ++l) {
            while (matches[first].length < l) ++first;
            for (std::size_t m = first; m < matches.size(); ++m) {
                if (l >= LengthBias(matches[m].offset) + 2) {
                    Offer(i, Token::kGammaMatch, matches[m].offset, l, GammaMatchBits(matches[m].offset, l, start.last_was_match));
                    break;
                }
            }
        }
        if (longest > kLongMatch) {
            const Match& far = matches.back();
            Offer(i, Token::kGammaMatch, far.offset, far.length, GammaMatchBits(far.offset, far.length, start.last_was_match));
            return i + longest;
        }
        return i + 1;
    }

    static std::uint32_t Capped(std::size_t length) { return static_cast<std::uint32_t>(std::min(length, kLongMatch)); }

    void OfferSingleByte(std::size_t i) {
        if (data_[i] == 0) return Offer(i, Token::kSingleByte, 0, 1, 7);
        for (std::uint32_t offset = 1; offset <= kSingleByteReach && offset <= i; ++offset) {
            if (data_[i - offset] == data_[i]) return Offer(i, Token::kSingleByte, offset, 1, 7);
        }
    }

    void OfferShortMatches(std::size_t i) {
        bool two = false;
        for (std::uint32_t offset = 1; offset <= kShortMatchReach && offset <= i; ++offset) {
            std::size_t length = finder_.MatchLength(i, offset, 3);
            if (length < 2 || (length == 2 && two)) continue;
            Offer(i, Token::kShortMatch, offset, 2, 11);
            two = true;
            if (length == 3) return Offer(i, Token::kShortMatch, offset, 3, 11);
        }
    }

    std::vector<Node> Path() const {
        std::vector<Node> path;
        for (std::size_t at = data_.size(); at > 1; at -= nodes_[at].length) path.push_back(nodes_[at]);
        std::reverse(path.begin(), path.end());
        return path;
    }

    std::span<const std::uint8_t> data_;
    MatchFinder finder_;
    std::vector<Node> nodes_;
};

void Emit(std::span<const std::uint8_t> data, const std::vector<Node>& path, BitStream& out) {
    std::size_t position = 1;
    bool last_was_match = false;
    for (const Node& token : path) {
        switch (token.token) {
        case Token::kLiteral:
            out.Bit(0);
            out.Byte(data[position]);
            break;
        case Token::kSingleByte:
            out.Bits(0b111, 3);
            out.Bits(token.offset, 4);
            break;
        case Token::kShortMatch:
            out.Bits(0b110, 3);
            out.Byte(static_cast<std::uint8_t>(token.offset << 1 | (token.length - 2)));
            break;
        case Token::kRepeatMatch:
            out.Bits(0b10, 2);
            out.Gamma(2);
            out.Gamma(token.length);
            break;
        case Token::kGammaMatch:
            out.Bits(0b10, 2);
            out.Gamma(GammaHigh(token.offset, last_was_match));
            out.Byte(static_cast<std::uint8_t>(token.offset));
            out.Gamma(token.length - LengthBias(token.offset));
            break;
        }
        last_was_match = token.last_was_match;
        position += token.length;
    }
    // The end code: a short match with offset 0.
    out.Bits(0b110, 3);
    out.Byte(0);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> AplibPack(std::span<const std::uint8_t> data) {
    if (data.empty() || data.size() >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    BitStream out;
    out.Byte(data[0]);
    Emit(data, Parser(data).Run(), out);
    return out.Take();
}

}  // namespace vel
