#include "flow/Encryption.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>

#include "platform/core/TextUnits.h"

namespace {

struct ConfigEntry {
  char16_t plain;
  std::u16string_view ciphers;
};

// Fixed forever: files scrambled with this table are shipped and must keep reading back.
// The 216 cipher characters are pairwise different and all in the basic plane: 44 Hiragana,
// 44 Katakana, 30 Greek, 40 Cyrillic, 24 Bopomofo, 31 vertical presentation forms and 3
// mathematical operators.
constexpr ConfigEntry kConfigTable[] = {
    {u'A', u"あヘй"}, {u'B', u"いホл"}, {u'C', u"うマп"}, {u'D', u"えミф"},
    {u'E', u"おムц"}, {u'F', u"かメч"}, {u'G', u"きモш"}, {u'H', u"くヤщ"},
    {u'I', u"けユъ"}, {u'J', u"こヨы"}, {u'K', u"さラь"}, {u'L', u"しリэ"},
    {u'M', u"すルю"}, {u'N', u"せレя"}, {u'O', u"そロㄅ"}, {u'P', u"たワㄆ"},
    {u'Q', u"ちΓㄇ"}, {u'R', u"つΔㄈ"}, {u'S', u"てΘㄉ"}, {u'T', u"とΛㄊ"},
    {u'U', u"なΞㄋ"}, {u'V', u"にΠㄌ"}, {u'W', u"ぬΣㄍ"}, {u'X', u"ねΦㄎ"},
    {u'Y', u"のΨㄏ"}, {u'Z', u"はΩㄐ"}, {u'a', u"ひαㄑ"}, {u'b', u"ふβㄒ"},
    {u'c', u"へγㄓ"}, {u'd', u"ほδㄔ"}, {u'e', u"まεㄕ"}, {u'f', u"みζㄖ"},
    {u'g', u"むηㄗ"}, {u'h', u"めθㄘ"}, {u'i', u"もκㄙ"}, {u'j', u"やλㄚ"},
    {u'k', u"ゆμㄛ"}, {u'l', u"よξㄜ"}, {u'm', u"らπ︐"}, {u'n', u"りρ︑"},
    {u'o', u"るσ︒"}, {u'p', u"れτ︓"}, {u'q', u"ろφ︔"}, {u'r', u"わχ︕"},
    {u's', u"アψ︖"}, {u't', u"イω︗"}, {u'u', u"ウБ︘"}, {u'v', u"エГ︙"},
    {u'w', u"オД︰"}, {u'x', u"カЖ︱"}, {u'y', u"キЗ︲"}, {u'z', u"クИ︳"},
    {u'0', u"ケЙ︴"}, {u'1', u"コЛ︵"}, {u'2', u"サП︶"}, {u'3', u"シФ︷"},
    {u'4', u"スЦ︸"}, {u'5', u"セЧ︹"}, {u'6', u"ソШ︺"}, {u'7', u"タЩ︻"},
    {u'8', u"チЪ︼"}, {u'9', u"ツЫ︽"}, {u'{', u"テЬ︾"}, {u'[', u"トЭ︿"},
    {u'}', u"ナЮ﹀"}, {u']', u"ニЯ﹁"}, {u'_', u"ヌб﹂"}, {u'"', u"ネг﹃"},
    {u':', u"ノд﹄"}, {u',', u"ハж∀"}, {u'.', u"ヒз∃"}, {u'/', u"フи∇"},
};

constexpr bool EveryPlainHasThreeCiphers() {
  for (const ConfigEntry& entry : kConfigTable) {
    if (entry.ciphers.size() != 3 || entry.plain >= 0x80) return false;
  }
  return true;
}
static_assert(std::size(kConfigTable) == 72 && EveryPlainHasThreeCiphers());

// (source, target), in the order the replacements run. Writing (ReplaceEncryptValue) uses the
// first source listed for each target. The one ASCII source, ',' for '"', is placed so that
// ReplaceValue(ReplaceEncryptValue(s)) == s for every s without a non-ASCII source character:
// - it comes after the first '"' entry, so when writing every '"' is already 'é' and the ','
//   entry finds nothing (writing never emits ',' and never leaves a target behind);
// - it comes before every entry targeting ',', so when reading, the commas those entries
//   produce are not turned into '"'.
constexpr std::pair<char16_t, char16_t> kServerTable[] = {
    {u'Á', u'['}, {u'Λ', u'['}, {u'Ж', u'['}, {u'§', u'['},
    {u'é', u'"'}, {u'Ξ', u'"'}, {u'Ф', u'"'}, {u'¶', u'"'}, {u',', u'"'},
    {u'Ñ', u'0'}, {u'Π', u'0'}, {u'Ц', u'0'}, {u'±', u'0'},
    {u'ò', u'1'}, {u'Σ', u'1'}, {u'Ш', u'1'}, {u'×', u'1'},
    {u'Ü', u'2'}, {u'Φ', u'2'}, {u'Щ', u'2'}, {u'÷', u'2'},
    {u'ç', u'3'}, {u'Ψ', u'3'}, {u'Ю', u'3'}, {u'¤', u'3'},
    {u'Å', u'4'}, {u'Ω', u'4'}, {u'Я', u'4'}, {u'¥', u'4'},
    {u'ø', u'5'}, {u'β', u'5'}, {u'б', u'5'}, {u'£', u'5'},
    {u'È', u'6'}, {u'δ', u'6'}, {u'г', u'6'}, {u'¢', u'6'},
    {u'í', u'7'}, {u'ζ', u'7'}, {u'д', u'7'}, {u'©', u'7'},
    {u'Ó', u'8'}, {u'θ', u'8'}, {u'ж', u'8'}, {u'®', u'8'},
    {u'ú', u'9'}, {u'λ', u'9'}, {u'л', u'9'}, {u'°', u'9'},
    {u'Ä', u','}, {u'ξ', u','}, {u'ш', u','}, {u'¬', u','},
    {u'ö', u']'}, {u'ψ', u']'}, {u'ю', u']'}, {u'¦', u']'},
};
static_assert(std::size(kServerTable) == 57);

// The server table plus the net effect of running it in each direction. Every entry maps one
// unit to one unit, so the whole chain of replacements is a function of each unit alone; it is
// worked out once here and applied in a single pass. Units beyond the tables map to themselves.
struct ServerTables {
  Encryption::ServerTable entries;
  std::vector<char16_t> reading;  // ReplaceValue
  std::vector<char16_t> writing;  // ReplaceEncryptValue

  ServerTables() : entries(std::begin(kServerTable), std::end(kServerTable)) {
    char16_t highest = 0;
    for (const auto& [source, target] : entries) highest = std::max({highest, source, target});
    reading.resize(std::size_t{highest} + 1);
    writing.resize(std::size_t{highest} + 1);
    for (std::size_t c = 0; c <= highest; ++c) {
      auto read = static_cast<char16_t>(c);
      auto write = static_cast<char16_t>(c);
      for (const auto& [source, target] : entries) {
        if (read == source) read = target;
        if (write == target) write = source;
      }
      reading[c] = read;
      writing[c] = write;
    }
  }

  static const ServerTables& Get() {
    static const ServerTables tables;
    return tables;
  }
};

std::string MapUnits(std::string_view utf8, const std::vector<char16_t>& map) {
  std::u16string units = TextUnits::FromUtf8(utf8);
  const std::size_t size = map.size();
  for (char16_t& c : units) {
    if (c < size) c = map[c];
  }
  return TextUnits::ToUtf8(units);
}

}  // namespace

std::unique_ptr<Encryption::EncryptDic> Encryption::encryptDic_;
std::unique_ptr<Encryption::DeencryptDic> Encryption::deencryptDic_;

const std::array<char16_t, 3>* Encryption::EncryptDic::Find(char16_t plain) const {
  if (plain >= byPlain.size() || byPlain[plain][0] == 0) return nullptr;
  return &byPlain[plain];
}

std::optional<char16_t> Encryption::DeencryptDic::Find(char16_t cipher) const {
  const char16_t plain = byUnit[cipher];
  if (plain == cipher) return std::nullopt;  // no cipher character is its own plain character
  return plain;
}

void Encryption::InitConfigEncryptDic() {
  auto encrypt = std::make_unique<EncryptDic>();
  auto deencrypt = std::make_unique<DeencryptDic>();
  for (std::size_t c = 0; c < deencrypt->byUnit.size(); ++c) {
    deencrypt->byUnit[c] = static_cast<char16_t>(c);
  }
  for (const ConfigEntry& entry : kConfigTable) {
    for (const char16_t cipher : entry.ciphers) {
      deencrypt->entries.emplace_back(cipher, entry.plain);
      deencrypt->byUnit[cipher] = entry.plain;
    }
    encrypt->entries.emplace_back(entry.plain, std::u16string(entry.ciphers));
    encrypt->byPlain[entry.plain] = {entry.ciphers[0], entry.ciphers[1], entry.ciphers[2]};
  }
  encryptDic_ = std::move(encrypt);
  deencryptDic_ = std::move(deencrypt);
}

std::string Encryption::DeEncrypConfig(std::string_view data) {
  if (!deencryptDic_) InitConfigEncryptDic();
  std::u16string units = TextUnits::FromUtf8(data);
  const char16_t* map = deencryptDic_->byUnit.data();
  for (char16_t& c : units) c = map[c];
  return TextUnits::ToUtf8(units);
}

std::string Encryption::EncrypConfig(std::string_view data) {
  if (!encryptDic_) InitConfigEncryptDic();
  std::u16string units = TextUnits::FromUtf8(data);
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::mt19937 generator(static_cast<std::mt19937::result_type>(now));
  std::uniform_int_distribution<int> pick(0, 2);
  for (char16_t& c : units) {
    if (const auto* ciphers = encryptDic_->Find(c)) c = (*ciphers)[pick(generator)];
  }
  return TextUnits::ToUtf8(units);
}

std::string Encryption::ReplaceValue(std::string_view str) {
  return MapUnits(str, ServerTables::Get().reading);
}

std::string Encryption::ReplaceEncryptValue(std::string_view str) {
  return MapUnits(str, ServerTables::Get().writing);
}

const Encryption::ServerTable& Encryption::mdicServer() { return ServerTables::Get().entries; }
