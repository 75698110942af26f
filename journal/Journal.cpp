#include "Journal.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "Clock.h"
#include "SysFile.h"

// The file: a header line, then entries of a 4-byte length, the CRC-32 of the
// payload, and the payload. A payload names a store's file and is either the
// file's identity on disk, which every later change of that file builds on,
// or one change: one or more operations applied together. An operation adds
// a record at the end, unlinks the record at a place, or inserts one at a
// place (journals written before the table know only the first two, and read
// as they did). Numbers are little endian, texts a 4-byte length and their
// UTF-8 bytes.

namespace {

constexpr std::string_view kHeader = "MNEMOVA JOURNAL 1\n";
constexpr std::size_t kEntryHead = 8;
// Far beyond any change the windows make: a longer length is damage.
constexpr std::uint32_t kMaxPayload = 1u << 20;

enum Kind : std::uint8_t { kOnDisk = 1, kChange = 2 };
enum Op : std::uint8_t { kAdd = 1, kUnlink = 2, kInsert = 3 };

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutText(std::string& out, std::string_view text) {
    PutU32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
}

std::uint32_t Crc(std::string_view bytes) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string Entry(const std::string& payload) {
    std::string out;
    PutU32(out, static_cast<std::uint32_t>(payload.size()));
    PutU32(out, Crc(payload));
    return out + payload;
}

std::string OnDiskEntry(const std::string& file) {
    const sysfile::FileIdentity id = sysfile::IdentityOf(file);
    std::string payload(1, static_cast<char>(kOnDisk));
    PutText(payload, file);
    payload += static_cast<char>(id.exists ? 1 : 0);
    PutU64(payload, id.volume);
    PutU64(payload, id.index);
    return Entry(payload);
}

// A change's payload is built from its operations.
class Change {
public:
    explicit Change(const TInfos& store) : payload_(1, static_cast<char>(kChange)) {
        PutText(payload_, store.FileName());
    }
    Change& Add(std::string_view key, std::string_view term1, std::string_view term2, std::string_view comment,
                std::string_view extra) {
        payload_ += static_cast<char>(kAdd);
        for (const std::string_view text : {key, term1, term2, comment, extra}) PutText(payload_, text);
        return *this;
    }
    Change& Unlink(int index) {
        payload_ += static_cast<char>(kUnlink);
        PutU32(payload_, static_cast<std::uint32_t>(index));
        return *this;
    }
    Change& Insert(int index, const TInfo& record) {
        payload_ += static_cast<char>(kInsert);
        PutU32(payload_, static_cast<std::uint32_t>(index));
        for (const std::string_view text :
             {record.Key(), record.Term1(), record.Term2(), record.Comment(), record.Extra()}) {
            PutText(payload_, text);
        }
        return *this;
    }
    std::size_t Size() const { return payload_.size(); }
    std::string Bytes() const { return Entry(payload_); }

private:
    std::string payload_;
};

// The operations on many records that one user's action makes, as changes
// that each stay within what a start reads as one entry. Written in one
// append: a kill keeps them all, or the first ones, in order.
class Changes {
public:
    explicit Changes(const TInfos& store) : store_(store) {}
    template <class AddOperation>
    void Add(AddOperation&& add) {
        if (changes_.empty() || changes_.back().Size() > kMaxPayload / 2)
            changes_.emplace_back(store_);
        add(changes_.back());
    }
    std::string Bytes() const {
        std::string bytes;
        for (const Change& change : changes_) bytes += change.Bytes();
        return bytes;
    }

private:
    const TInfos& store_;
    std::vector<Change> changes_;
};

// Reading ---------------------------------------------------------------------

struct Operation {
    Op op;
    std::string fields[5];
    std::uint32_t index = 0;
};

struct Parsed {
    Kind kind;
    std::string file;
    sysfile::FileIdentity identity;
    std::vector<Operation> ops;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool U8(std::uint8_t& v) {
        if (pos_ + 1 > bytes_.size()) return false;
        v = static_cast<std::uint8_t>(bytes_[pos_++]);
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (pos_ + 4 > bytes_.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_++])) << (8 * i);
        return true;
    }
    bool U64(std::uint64_t& v) {
        if (pos_ + 8 > bytes_.size()) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[pos_++])) << (8 * i);
        return true;
    }
    bool Text(std::string& v) {
        std::uint32_t n = 0;
        if (!U32(n) || pos_ + n > bytes_.size()) return false;
        v.assign(bytes_.substr(pos_, n));
        pos_ += n;
        return true;
    }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

bool ParsePayload(std::string_view payload, Parsed& out) {
    Reader in(payload);
    std::uint8_t kind = 0;
    if (!in.U8(kind) || !in.Text(out.file)) return false;
    out.kind = static_cast<Kind>(kind);
    if (kind == kOnDisk) {
        std::uint8_t exists = 0;
        if (!in.U8(exists) || !in.U64(out.identity.volume) || !in.U64(out.identity.index)) return false;
        out.identity.exists = exists != 0;
        return in.AtEnd();
    }
    if (kind != kChange) return false;
    while (!in.AtEnd()) {
        Operation op;
        std::uint8_t code = 0;
        if (!in.U8(code)) return false;
        op.op = static_cast<Op>(code);
        if (code == kAdd) {
            for (std::string& field : op.fields) {
                if (!in.Text(field)) return false;
            }
        } else if (code == kInsert) {
            if (!in.U32(op.index)) return false;
            for (std::string& field : op.fields) {
                if (!in.Text(field)) return false;
            }
        } else if (code != kUnlink || !in.U32(op.index)) {
            return false;
        }
        out.ops.push_back(std::move(op));
    }
    return !out.ops.empty();
}

// The whole entries of a journal's bytes, after its header. An entry that is
// cut short or fails its check at the very end is a write that a power cut
// tore, and is dropped; one followed by more is damage.
std::vector<Parsed> ParseEntries(std::string_view bytes, bool& damaged) {
    std::vector<Parsed> entries;
    std::size_t pos = 0;
    damaged = false;
    while (pos < bytes.size()) {
        const std::string_view rest = bytes.substr(pos);
        if (rest.size() < kEntryHead) break;
        std::uint32_t length = 0, crc = 0;
        Reader head(rest.substr(0, kEntryHead));
        head.U32(length);
        head.U32(crc);
        if (length > kMaxPayload || rest.size() - kEntryHead < length) {
            // Cut short: torn when nothing whole could follow it.
            break;
        }
        const std::string_view payload = rest.substr(kEntryHead, length);
        Parsed parsed;
        if (Crc(payload) != crc || !ParsePayload(payload, parsed)) {
            const std::string_view after = rest.substr(kEntryHead + length);
            damaged = std::any_of(after.begin(), after.end(), [](char c) { return c != 0; });
            break;
        }
        entries.push_back(std::move(parsed));
        pos += kEntryHead + length;
    }
    return entries;
}

// Keeps the journal for whoever wants to look at it, out of the way of the next start.
void Keep(const std::string& path, TRecovery& result) {
    const std::string name = DatedName(path);
    std::error_code ec;
    std::filesystem::rename(path, name, ec);
    result.KeptAs = ec ? path : name;
}

[[noreturn]] void Mismatch(const TInfos& store) {
    throw std::runtime_error("Le journal ne correspond pas au fichier " + store.FileName());
}

// A change's operations in order. A run of unlinks from the highest place
// down, or of inserts from the lowest place up, which is how a deletion of
// many records and its undoing write them, is applied in one pass.
void Apply(TInfos& store, const std::vector<Operation>& ops) {
    for (std::size_t i = 0; i < ops.size();) {
        const Operation& op = ops[i];
        std::size_t end = i + 1;
        while (end < ops.size() && ops[end].op == op.op && op.op != kAdd &&
               (op.op == kUnlink ? ops[end].index < ops[end - 1].index
                                 : ops[end].index > ops[end - 1].index)) {
            ++end;
        }
        if (op.op == kAdd) {
            store.Add(op.fields[0], op.fields[1], op.fields[2], op.fields[3], op.fields[4]);
        } else if (op.op == kUnlink) {
            // The lowest place last: every place lies within the list as it stands.
            if (ops[end - 1].index >= static_cast<std::uint32_t>(store.Count()) ||
                op.index >= static_cast<std::uint32_t>(store.Count())) {
                Mismatch(store);
            }
            std::vector<int> indexes;
            for (std::size_t k = end; k-- > i;) indexes.push_back(static_cast<int>(ops[k].index));
            store.RemoveAll(indexes);
        } else {
            // Each place lies within the list as the inserts before it leave it.
            std::vector<std::pair<int, TInfoPtr>> records;
            for (std::size_t k = i; k < end; ++k) {
                if (ops[k].index > static_cast<std::uint32_t>(store.Count()) + (k - i))
                    Mismatch(store);
                const auto& f = ops[k].fields;
                records.emplace_back(static_cast<int>(ops[k].index),
                                     TInfos::MakeRecord(f[0], f[1], f[2], f[3], f[4]));
            }
            store.InsertAll(records);
        }
        i = end;
    }
}

}  // namespace

// Recovery --------------------------------------------------------------------

TRecovery TJournal::Recover(const std::string& path) {
    TRecovery result;
    if (!sysfile::IsFile(path)) return result;
    result.Found = true;
    std::string bytes;
    bool read = false;
    {
        // Closed before the journal is removed or renamed below: Windows
        // refuses both for a file that is open.
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        read = in.good() || in.eof();
    }
    if (!read) {
        result.Failure = "Journal illisible";
        Keep(path, result);
        return result;
    }
    // A journal whose header never reached the disk holds nothing.
    if (bytes.size() <= kHeader.size() && kHeader.starts_with(bytes)) {
        std::filesystem::remove(path);
        return result;
    }
    if (!std::string_view(bytes).starts_with(kHeader)) {
        result.Failure = "Journal illisible";
        Keep(path, result);
        return result;
    }
    const std::vector<Parsed> entries =
        ParseEntries(std::string_view(bytes).substr(kHeader.size()), result.Damaged);

    // Per file, the changes after its last recorded state on disk, in order.
    struct Pending {
        const Parsed* onDisk = nullptr;
        std::vector<const Parsed*> changes;
    };
    std::vector<std::string> order;
    std::map<std::string, Pending> files;
    for (const Parsed& e : entries) {
        auto [it, fresh] = files.try_emplace(e.file);
        if (fresh) order.push_back(e.file);
        if (e.kind == kOnDisk) {
            it->second = {&e, {}};
        } else {
            it->second.changes.push_back(&e);
        }
    }
    try {
        for (const std::string& file : order) {
            const Pending& p = files[file];
            if (p.changes.empty()) continue;
            if (p.onDisk == nullptr) throw std::runtime_error("Le journal ne dit pas l'état du fichier " + file);
            // A file replaced since was saved with these changes, and only
            // the record of that save was lost.
            if (sysfile::IdentityOf(file) != p.onDisk->identity) continue;
            TInfos store(file);
            for (const Parsed* change : p.changes) Apply(store, change->ops);
            store.SaveToFile();
            result.Changes += static_cast<int>(p.changes.size());
        }
    } catch (const std::exception& error) {
        result.Failure = error.what();
        Keep(path, result);
        return result;
    }
    if (result.Damaged) {
        Keep(path, result);
    } else {
        std::filesystem::remove(path);
    }
    return result;
}

// Journaling ------------------------------------------------------------------

TJournal::TJournal() = default;
TJournal::~TJournal() = default;

void TJournal::Open(std::string path) { path_ = std::move(path); }

void TJournal::Close() {
    if (file_) {
        file_.reset();
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    path_.clear();
    started_ = false;
    recorded_.clear();
    deferred_.clear();
}

void TJournal::Write(const TInfos& store, const std::string& change) {
    std::string bytes = started_ ? std::string() : std::string(kHeader);
    std::set<std::string> files = recorded_;
    for (const Deferred& d : deferred_) {
        bytes += d.bytes;
        files.insert(d.file);
    }
    if (!files.contains(store.FileName())) {
        bytes += OnDiskEntry(store.FileName());
        files.insert(store.FileName());
    }
    bytes += change;
    if (!file_) file_ = std::make_unique<sysfile::Appender>(path_);
    file_->Append(bytes.data(), bytes.size());
    started_ = true;
    recorded_ = std::move(files);
    deferred_.clear();
}

void TJournal::Add(TInfos& store, std::string_view key, std::string_view term1, std::string_view term2,
                   std::string_view comment, std::string_view extra) {
    if (IsOpen()) Write(store, Change(store).Add(key, term1, term2, comment, extra).Bytes());
    store.Add(key, term1, term2, comment, extra);
}

bool TJournal::Remove(TInfos& store, const TInfoPtr& record) {
    const int index = store.IndexOf(record);
    if (index < 0) return false;
    if (IsOpen()) Write(store, Change(store).Unlink(index).Bytes());
    store.RemoveAt(index);
    return true;
}

bool TJournal::DeleteByKey(TInfos& store, std::string_view key) {
    const int index = store.IndexOf(key);
    if (index < 0) return false;
    if (IsOpen()) Write(store, Change(store).Unlink(index).Bytes());
    store.RemoveAt(index);
    return true;
}

void TJournal::Replace(TInfos& store, const TInfoPtr& record, std::string_view key, std::string_view term1,
                       std::string_view term2, std::string_view comment, std::string_view extra) {
    ReplaceAt(store, store.IndexOf(record), key, term1, term2, comment, extra);
}

void TJournal::Replace(TInfos& store, std::string_view oldKey, std::string_view key, std::string_view term1,
                       std::string_view term2, std::string_view comment, std::string_view extra) {
    ReplaceAt(store, store.IndexOf(oldKey), key, term1, term2, comment, extra);
}

void TJournal::ReplaceAt(TInfos& store, int index, std::string_view key, std::string_view term1,
                         std::string_view term2, std::string_view comment, std::string_view extra) {
    if (IsOpen()) {
        Change change(store);
        if (index >= 0) change.Unlink(index);
        Write(store, change.Add(key, term1, term2, comment, extra).Bytes());
    }
    if (index >= 0) store.RemoveAt(index);
    store.Add(key, term1, term2, comment, extra);
}

void TJournal::ReplaceInPlace(TInfos& store, int index, std::string_view key,
                              std::string_view term1, std::string_view term2,
                              std::string_view comment, std::string_view extra) {
    if (index < 0 || index >= store.Count()) throw EListError(index);
    const TInfoPtr record = TInfos::MakeRecord(key, term1, term2, comment, extra);
    if (IsOpen()) Write(store, Change(store).Unlink(index).Insert(index, *record).Bytes());
    store.RemoveAt(index);
    store.InsertAll({{index, record}});
}

void TJournal::RemoveMany(TInfos& store, const std::vector<int>& indexes) {
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (indexes[i] < 0 || indexes[i] >= store.Count() ||
            (i > 0 && indexes[i] <= indexes[i - 1])) {
            throw EListError(indexes[i]);
        }
    }
    if (indexes.empty()) return;
    if (IsOpen()) {
        // From the highest place down, so that each place is that of the list as it then stands.
        Changes changes(store);
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
            changes.Add([&](Change& c) { c.Unlink(*it); });
        Write(store, changes.Bytes());
    }
    store.RemoveAll(indexes);
}

void TJournal::InsertMany(TInfos& store, const std::vector<std::pair<int, TInfoPtr>>& records) {
    const int total = store.Count() + static_cast<int>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        const int index = records[i].first;
        if (index < 0 || index >= total || (i > 0 && index <= records[i - 1].first))
            throw EListError(index);
    }
    if (records.empty()) return;
    if (IsOpen()) {
        Changes changes(store);
        // Named apart: clang before 16 cannot capture a structured binding.
        for (const auto& placed : records)
            changes.Add([&](Change& c) { c.Insert(placed.first, *placed.second); });
        Write(store, changes.Bytes());
    }
    store.InsertAll(records);
}

void TJournal::Derive(TInfos& store, std::string_view key, std::string_view term1, std::string_view term2,
                      std::string_view comment, std::string_view extra) {
    if (IsOpen()) {
        const std::string& file = store.FileName();
        const bool known = recorded_.contains(file) ||
                           std::any_of(deferred_.begin(), deferred_.end(),
                                       [&](const Deferred& d) { return d.file == file; });
        std::string bytes = known ? std::string() : OnDiskEntry(file);
        deferred_.push_back({file, bytes + Change(store).Add(key, term1, term2, comment, extra).Bytes()});
    }
    store.Add(key, term1, term2, comment, extra);
}

void TJournal::SaveToFile(TInfos& store) {
    store.SaveToFile();
    if (!IsOpen()) return;
    const std::string& file = store.FileName();
    // Derived changes that the file now holds need no journal any more.
    std::erase_if(deferred_, [&](const Deferred& d) { return d.file == file; });
    if (recorded_.contains(file)) {
        const std::string entry = OnDiskEntry(file);
        if (!file_) file_ = std::make_unique<sysfile::Appender>(path_);
        file_->Append(entry.data(), entry.size());
    }
}
