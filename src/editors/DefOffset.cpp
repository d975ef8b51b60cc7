#include "editors/DefOffset.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <utility>

#include "editors/DNet.h"
#include "shell/AtomicFile.h"
#include "shell/CellNumber.h"
#include "shell/Xml.h"

namespace tessera {

namespace {

enum : int {
    kSameOutputByte = 660, // "Error in ByteOUT! The same byte ..."
    kFirstId,
    kFirstByte,
    kSecondId,
    kSecondByte,
    kNetworkDamaged = 1335,
    kReplaceDamaged = 1486,
};

// An integer field of the network document: the cell number rule, within the field's range.
std::int64_t network_number(const pugi::xml_node& element, const char* attribute, std::int64_t max,
                            int row, const std::filesystem::path& name)
{
    const pugi::xml_attribute value = element.attribute(attribute);
    if (!value)
        throw ParseError(name, "a row lacks a required attribute", row, attribute);
    const auto number = cell_integer(value.value());
    if (!number || *number < 0 || *number > max)
        throw ParseError(name, "\"" + std::string(value.value()) + "\" is not an integer from 0 to " +
                                   std::to_string(max), row, attribute);
    return *number;
}

// Rows of one direction of one slave's element: row i fills byte i.
void load_direction(const pugi::xml_node& parent, CellTexts& offsets, CellTexts& mnemonics)
{
    std::size_t i = 0;
    for (pugi::xml_node row = parent.first_child(); row && i < offsets.size(); row = row.next_sibling()) {
        if (row.type() != pugi::node_element)
            continue;
        if (const pugi::xml_attribute offset = row.attribute("Offset"))
            offsets.set(i, offset.value());
        if (const pugi::xml_attribute mnemonic = row.attribute("Mnemonic"))
            mnemonics.set(i, mnemonic.value());
        ++i;
    }
}

// An attribute value as the XML layer writes it: most values need no escape
// and are copied; the rest go through the layer itself, so the text stays
// exactly what a document tree would give.
void append_attribute_value(std::string& out, std::string_view value)
{
    const bool plain = std::none_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
    });
    if (plain) {
        out += value;
        return;
    }
    pugi::xml_document doc;
    doc.append_child("a").append_attribute("v").set_value(std::string(value).c_str());
    const std::string text = document_text(doc);  // <a v="..."/>
    constexpr std::string_view open = "<a v=\"";
    constexpr std::string_view close = "\"/>";
    out.append(text, open.size(), text.size() - open.size() - close.size());
}

void write_direction(std::string& out, std::string_view element, const CellTexts& offsets,
                     const CellTexts& mnemonics)
{
    out += '<';
    out += element;
    if (offsets.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        out += "<row Offset=\"";
        append_attribute_value(out, offsets.at(i));
        out += "\" Mnemonic=\"";
        append_attribute_value(out, mnemonics.at(i));
        out += "\"/>";
    }
    out += "</";
    out += element;
    out += '>';
}

// The element children of a document's root, one at a time and each as its
// own text, read from `source` in blocks: a full network's offsets document
// (hundreds of megabytes of rows) never stands whole in memory, nor as one
// tree. Only the plain shape of a document is followed (UTF-8, comments and
// processing instructions around the elements); anything else - another
// encoding, a document type, a truncated or damaged document - is Unusual,
// and the caller reads the document whole, which names the damage exactly.
class RootChildReader final {
public:
    enum class Step { Element, End, Unusual };
    explicit RootChildReader(const std::function<std::size_t(char*, std::size_t)>& source) : source_(source) {}

    Step next()
    {
        // What was read before the next element is no longer needed.
        buffer_.erase(0, pos_);
        pos_ = 0;
        if (state_ == State::Prolog && !prolog())
            return Step::Unusual;
        if (state_ == State::Done)
            return Step::End;
        // Text between the root's elements is passed over; the root must end.
        if (to_next_tag(true) != Next::Tag)
            return Step::Unusual;
        if (buffer_[pos_ + 1] == '/') {
            std::string name;
            if (!tag(name) || name != "/" + root_ || !epilog())
                return Step::Unusual;
            state_ = State::Done;
            return Step::End;
        }
        return read_element() ? Step::Element : Step::Unusual;
    }
    std::string_view element() const { return std::string_view(buffer_).substr(start_, pos_ - start_); }

private:
    enum class State { Prolog, Children, Done };
    enum class Markup { None, Skipped, Unusual };
    enum class Next { Tag, End, Unusual };

    bool more()
    {
        constexpr std::size_t kBlock = 1 << 20;
        const std::size_t had = buffer_.size();
        buffer_.resize(had + kBlock);
        const std::size_t got = source_(buffer_.data() + had, kBlock);
        buffer_.resize(had + got);
        return got > 0;
    }
    bool ensure(std::size_t n)
    {
        while (buffer_.size() - pos_ < n)
            if (!more())
                return false;
        return true;
    }
    bool at(std::string_view text) { return ensure(text.size()) && buffer_.compare(pos_, text.size(), text) == 0; }
    // Moves past the next `end`; false when the text ends first.
    bool skip_past(std::string_view end)
    {
        std::size_t from = pos_;
        for (;;) {
            const std::size_t found = buffer_.find(end, from);
            if (found != std::string::npos) {
                pos_ = found + end.size();
                return true;
            }
            from = buffer_.size() >= end.size() ? buffer_.size() - end.size() + 1 : 0;
            if (!more())
                return false;
        }
    }
    // At "<": a comment, a processing instruction or CDATA is skipped; a
    // document type or other declaration is Unusual.
    Markup skip_markup()
    {
        if (at("<!--"))
            return skip_past("-->") ? Markup::Skipped : Markup::Unusual;
        if (at("<![CDATA["))
            return skip_past("]]>") ? Markup::Skipped : Markup::Unusual;
        if (at("<?xml") || at("<?XML")) {
            // A declaration naming an encoding other than UTF-8 is read whole.
            const std::size_t from = pos_;
            if (!skip_past("?>"))
                return Markup::Unusual;
            std::string declaration = buffer_.substr(from, pos_ - from);
            std::transform(declaration.begin(), declaration.end(), declaration.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (declaration.find("encoding") != std::string::npos && declaration.find("utf-8") == std::string::npos)
                return Markup::Unusual;
            return Markup::Skipped;
        }
        if (at("<?"))
            return skip_past("?>") ? Markup::Skipped : Markup::Unusual;
        if (at("<!"))
            return Markup::Unusual;
        return Markup::None;
    }
    // Past text (blanks only, unless `text` allows any), comments, processing
    // instructions and CDATA to the "<" of the next tag.
    Next to_next_tag(bool text)
    {
        for (;;) {
            while (ensure(1) && buffer_[pos_] != '<') {
                if (!text && !std::isspace(static_cast<unsigned char>(buffer_[pos_])))
                    return Next::Unusual;
                ++pos_;
            }
            if (!ensure(1))
                return Next::End;
            if (!ensure(2))
                return Next::Unusual;
            switch (skip_markup()) {
            case Markup::Unusual: return Next::Unusual;
            case Markup::Skipped: continue;
            case Markup::None: return Next::Tag;
            }
        }
    }
    // At "<" of a start or end tag: moves past its ">" (quotes respected);
    // `name` is the tag's name ("/" first for an end tag).
    bool tag(std::string& name)
    {
        std::size_t i = pos_ + 1;
        char quote = 0;
        for (;; ++i) {
            if (i >= buffer_.size() && !more())
                return false;
            const char c = buffer_[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                return false;
            }
        }
        std::size_t end = pos_ + 1;
        while (end < i && !std::isspace(static_cast<unsigned char>(buffer_[end])) && buffer_[end] != '/' &&
               buffer_[end] != '>')
            ++end;
        if (buffer_[pos_ + 1] == '/')
            while (end < i && !std::isspace(static_cast<unsigned char>(buffer_[end])) && buffer_[end] != '>')
                ++end;
        name = buffer_.substr(pos_ + 1, end - pos_ - 1);
        self_closing_ = buffer_[i - 1] == '/';
        pos_ = i + 1;
        return !name.empty() && name != "/";
    }
    bool prolog()
    {
        if (!ensure(2))
            return false;
        const auto first = static_cast<unsigned char>(buffer_[0]);
        if (first == 0xFE || first == 0xFF || first == 0 || buffer_[1] == 0)
            return false;  // UTF-16 or UTF-32
        if (at("\xEF\xBB\xBF"))
            pos_ += 3;
        if (to_next_tag(false) != Next::Tag || !tag(root_) || root_.front() == '/')
            return false;
        state_ = self_closing_ ? State::Done : State::Children;
        return !self_closing_ || epilog();
    }
    // After the root: blanks, comments and processing instructions only.
    bool epilog() { return to_next_tag(false) == Next::End; }
    // From "<" of an element's start tag past its end.
    bool read_element()
    {
        start_ = pos_;
        std::string name;
        if (!tag(name))
            return false;
        for (int depth = self_closing_ ? 0 : 1; depth > 0;) {
            if (to_next_tag(true) != Next::Tag)
                return false;
            const bool closing = buffer_[pos_ + 1] == '/';
            if (!tag(name))
                return false;
            depth += closing ? -1 : (self_closing_ ? 0 : 1);
        }
        return true;
    }

    const std::function<std::size_t(char*, std::size_t)>& source_;
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t start_ = 0;
    std::string root_;
    bool self_closing_ = false;
    State state_ = State::Prolog;
};

}  // namespace

CellTexts::CellTexts(std::size_t count, std::string_view fill) : codes_(count, kFill), fill_(fill) {}

std::string CellTexts::at(std::size_t i) const
{
    const std::int32_t code = codes_.at(i);
    if (code >= 0)
        return std::to_string(code);
    if (code == kFill)
        return fill_;
    return other_.at(static_cast<std::uint32_t>(i));
}

void CellTexts::set(std::size_t i, std::string_view text)
{
    std::int32_t& code = codes_.at(i);
    if (code == kOther)
        other_.erase(static_cast<std::uint32_t>(i));
    // A plain decimal: digits only, no leading zero, within the code's range.
    const bool plain = !text.empty() && text.size() <= 9 &&
                       std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                       (text.size() == 1 || text.front() != '0');
    if (plain) {
        code = 0;
        for (const char c : text)
            code = code * 10 + (c - '0');
    } else if (text == fill_) {
        code = kFill;
    } else {
        code = kOther;
        other_.insert_or_assign(static_cast<std::uint32_t>(i), std::string(text));
    }
}

std::optional<std::int64_t> CellTexts::number(std::size_t i) const
{
    const std::int32_t code = codes_.at(i);
    if (code >= 0)
        return code;
    return cell_integer(code == kFill ? fill_ : other_.at(static_cast<std::uint32_t>(i)));
}

std::vector<std::string> CellTexts::texts() const
{
    std::vector<std::string> all;
    all.reserve(size());
    for (std::size_t i = 0; i < size(); ++i)
        all.push_back(at(i));
    return all;
}

CellTexts& CellTexts::operator=(const std::vector<std::string>& texts)
{
    codes_.assign(texts.size(), kFill);
    other_.clear();
    for (std::size_t i = 0; i < texts.size(); ++i)
        set(i, texts[i]);
    return *this;
}

TSlave_DN TSlave_DN::make(std::uint8_t id, std::uint16_t byte_in, std::uint16_t byte_out)
{
    TSlave_DN slave;
    slave.ID = id;
    slave.ByteIN = byte_in;
    slave.ByteOUT = byte_out;
    slave.SL_ByteIN = CellTexts(byte_in, kNoOffset);
    slave.SL_ByteIN_M = CellTexts(byte_in, "");
    slave.SL_ByteOUT = CellTexts(byte_out, kNoOffset);
    slave.SL_ByteOUT_M = CellTexts(byte_out, "");
    return slave;
}

const TableSpec& byte_page_spec(bool output)
{
    static const std::array<TableSpec, 2> specs = [] {
        std::array<TableSpec, 2> both;
        for (int d = 0; d < 2; ++d) {
            const int header = d == 0 ? 654 : 657;
            both[static_cast<std::size_t>(d)].name = d == 0 ? "ACG_ByteIN" : "ACG_ByteOUT";
            both[static_cast<std::size_t>(d)].rows = 0;
            both[static_cast<std::size_t>(d)].columns = {Column::row_number(header), Column::text("Offset", header + 1),
                                                         Column::text("Mnemonic", header + 2)};
        }
        return both;
    }();
    return specs[output ? 1 : 0];
}

Table byte_page(const TSlave_DN& slave, bool output)
{
    const CellTexts& offsets = output ? slave.SL_ByteOUT : slave.SL_ByteIN;
    const CellTexts& mnemonics = output ? slave.SL_ByteOUT_M : slave.SL_ByteIN_M;
    Table page(byte_page_spec(output));
    page.reset(static_cast<int>(offsets.size()));
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        page.set_cell(static_cast<int>(i) + 1, 1, offsets.at(i));
        page.set_cell(static_cast<int>(i) + 1, 2, mnemonics.at(i));
    }
    return page;
}

void take_byte_page(TSlave_DN& slave, bool output, const Table& page)
{
    CellTexts& offsets = output ? slave.SL_ByteOUT : slave.SL_ByteIN;
    CellTexts& mnemonics = output ? slave.SL_ByteOUT_M : slave.SL_ByteIN_M;
    const std::size_t rows = std::min(offsets.size(), static_cast<std::size_t>(page.row_count()));
    for (std::size_t i = 0; i < rows; ++i) {
        offsets.set(i, page.cell(static_cast<int>(i) + 1, 1));
        mnemonics.set(i, page.cell(static_cast<int>(i) + 1, 2));
    }
}

void DefOffset::show(const Project& project)
{
    MAX_BYTE_IN = 1439;
    MAX_BYTE_OUT = 1439;
    Slave_Before_Select = -1;
    file_ = project.file(SectionFile::DnetmDefOff);
    Load_Slave_DN(project.file(SectionFile::DnetmNet));
    offsets_error_.reset();
    if (!network_error_)
        Load_Offset_Slave_DN(file_);
}

void DefOffset::Load_Slave_DN(const std::filesystem::path& file)
{
    slaves_.clear();
    rows_.clear();
    network_error_.reset();
    const LoadedDocument loaded = load_document(file);
    if (loaded.status == LoadedDocument::Status::Missing)
        return;
    if (!loaded.ok()) {
        network_error_.emplace(file, "the document cannot be read: " + loaded.error);
        return;
    }
    load_slaves(loaded.root(), file);
}

void DefOffset::Load_Slave_DN_text(std::string_view text, const std::filesystem::path& name)
{
    slaves_.clear();
    rows_.clear();
    network_error_.reset();
    const LoadedDocument loaded = parse_document(text);
    if (!loaded.ok()) {
        network_error_.emplace(name, "the document cannot be read: " + loaded.error);
        return;
    }
    load_slaves(loaded.root(), name);
}

void DefOffset::load_slaves(const pugi::xml_node& root, const std::filesystem::path& name)
{
    try {
        int row = 0;
        for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
            if (element.type() != pugi::node_element)
                continue;
            ++row;
            const auto id = static_cast<std::uint8_t>(network_number(element, "ID", 255, row, name));
            const auto in = static_cast<std::uint16_t>(network_number(element, "NB_IN", 65535, row, name));
            const auto out = static_cast<std::uint16_t>(network_number(element, "NB_OUT", 65535, row, name));
            const pugi::xml_attribute mnemonic = element.attribute("Mnemonic");
            if (!mnemonic)
                throw ParseError(name, "a row lacks a required attribute", row, "Mnemonic");
            rows_.push_back({element.attribute("ID").value(), element.attribute("NB_IN").value(),
                             element.attribute("NB_OUT").value(), mnemonic.value()});
            slaves_.push_back(TSlave_DN::make(id, in, out));
        }
    } catch (const ParseError& e) {
        // Offsets placed on part of a network would be matched to the wrong slaves: load nothing.
        slaves_.clear();
        rows_.clear();
        network_error_ = e;
    }
}

void DefOffset::Load_Offset_Slave_DN(const std::filesystem::path& file)
{
    offsets_error_.reset();
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
        std::ifstream in(file, std::ios::binary);
        if (in && load_offsets_streamed([&in](char* to, std::size_t n) {
                in.read(to, static_cast<std::streamsize>(n));
                return static_cast<std::size_t>(in.gcount());
            }))
            return;
    }
    // Missing, unusual or damaged: the whole document, read as every other is,
    // tells which (and where the damage is).
    reset_offsets();
    const LoadedDocument loaded = load_document(file);
    if (loaded.status == LoadedDocument::Status::Missing)
        return;
    if (!loaded.ok()) {
        offsets_error_.emplace(file, "the document cannot be read: " + loaded.error);
        return;
    }
    load_offsets(loaded.root());
}

void DefOffset::Load_Offset_Slave_DN_text(std::string_view text, const std::filesystem::path& name)
{
    offsets_error_.reset();
    std::size_t at = 0;
    if (load_offsets_streamed([&](char* to, std::size_t n) {
            const std::size_t count = std::min(n, text.size() - at);
            std::copy_n(text.data() + at, count, to);
            at += count;
            return count;
        }))
        return;
    reset_offsets();
    const LoadedDocument loaded = parse_document(text);
    if (!loaded.ok()) {
        offsets_error_.emplace(name, "the document cannot be read: " + loaded.error);
        return;
    }
    load_offsets(loaded.root());
}

void DefOffset::reset_offsets()
{
    for (TSlave_DN& slave : slaves_)
        slave = TSlave_DN::make(slave.ID, slave.ByteIN, slave.ByteOUT);
}

bool DefOffset::load_offsets_streamed(const std::function<std::size_t(char*, std::size_t)>& source)
{
    RootChildReader reader(source);
    std::size_t k = 0;
    for (;;) {
        switch (reader.next()) {
        case RootChildReader::Step::End: return true;
        case RootChildReader::Step::Unusual: return false;
        case RootChildReader::Step::Element: break;
        }
        // Each slave's element is a small document of its own; every one is
        // read, so a damaged element past the last slave is still found.
        pugi::xml_document element;
        const std::string_view text = reader.element();
        if (!element.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8))
            return false;
        if (k < slaves_.size()) {
            TSlave_DN& slave = slaves_[k++];
            const pugi::xml_node node = element.first_child();
            load_direction(node.child("ByteIN"), slave.SL_ByteIN, slave.SL_ByteIN_M);
            load_direction(node.child("ByteOUT"), slave.SL_ByteOUT, slave.SL_ByteOUT_M);
        }
    }
}

void DefOffset::load_offsets(const pugi::xml_node& root)
{
    std::size_t k = 0;
    for (pugi::xml_node node = root.first_child(); node && k < slaves_.size(); node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        TSlave_DN& slave = slaves_[k++];
        load_direction(node.child("ByteIN"), slave.SL_ByteIN, slave.SL_ByteIN_M);
        load_direction(node.child("ByteOUT"), slave.SL_ByteOUT, slave.SL_ByteOUT_M);
    }
}

std::vector<std::string> DefOffset::offset_items(bool output) const
{
    const int count = output ? MAX_BYTE_OUT : MAX_BYTE_IN;
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count) + 1);
    items.emplace_back(kNoOffset);
    for (int p = 0; p < count; ++p)
        items.push_back(std::to_string(p));
    return items;
}

std::optional<DefOffset::OutputClash> DefOffset::output_clash() const
{
    // Check_Byte_Offset: per array byte, the slave and byte placed there (slave -1: free).
    struct Owner {
        std::ptrdiff_t slave = -1;
        std::size_t byte = 0;
    };
    std::vector<Owner> Check_Byte_Offset(static_cast<std::size_t>(std::max(MAX_BYTE_OUT, 0)));
    for (std::size_t k = 0; k < slaves_.size(); ++k) {
        const TSlave_DN& slave = slaves_[k];
        for (std::size_t i = 0; i < slave.SL_ByteOUT.size(); ++i) {
            // "None", text that is not a number and positions outside the
            // array place the byte nowhere.
            const auto position = slave.SL_ByteOUT.number(i);
            if (!position || *position < 0 || *position >= MAX_BYTE_OUT)
                continue;
            Owner& owner = Check_Byte_Offset[static_cast<std::size_t>(*position)];
            if (owner.slave >= 0)
                return OutputClash{static_cast<std::size_t>(owner.slave), owner.byte, k, i};
            owner = {static_cast<std::ptrdiff_t>(k), i};
        }
    }
    return std::nullopt;
}

CheckResult DefOffset::Check_Data() const
{
    const std::optional<OutputClash> clash = output_clash();
    if (!clash)
        return std::nullopt;
    return Message(kSameOutputByte)
        .value("\n\r( ")
        .entry(kFirstId)
        .value(static_cast<long long>(slaves_[clash->first_slave].ID))
        .entry(kFirstByte)
        .value(static_cast<long long>(clash->first_byte))
        .entry(kSecondId)
        .value(static_cast<long long>(slaves_[clash->second_slave].ID))
        .entry(kSecondByte)
        .value(static_cast<long long>(clash->second_byte))
        .value(")");
}

std::string DefOffset::text() const
{
    std::string out;
    if (slaves_.empty()) {
        out = "<Define_Offset/>";
    } else {
        out = "<Define_Offset>";
        for (const TSlave_DN& slave : slaves_) {
            out += "<Nodo_DNET>";
            write_direction(out, "ByteIN", slave.SL_ByteIN, slave.SL_ByteIN_M);
            write_direction(out, "ByteOUT", slave.SL_ByteOUT, slave.SL_ByteOUT_M);
            out += "</Nodo_DNET>";
        }
        out += "</Define_Offset>";
    }
    const std::string_view version = dnet_version(model_);
    if (!version.empty()) {
        out += "<!--";
        out += kVersionCommentPrefix;
        out += version;
        out += "-->";
    }
    return out;
}

Message DefOffset::network_error_message() const
{
    Message message;
    if (network_error_)
        message.value(std::string(network_error_->what()) + "\n\n");
    return message.entry(kNetworkDamaged);
}

Message DefOffset::replace_damaged_question() const
{
    Message question;
    if (offsets_error_)
        question.value(std::string(offsets_error_->what()) + "\n\n");
    return question.entry(kReplaceDamaged);
}

DefOffset::SaveOutcome DefOffset::Save_Offset_Slave_DN(bool replace_damaged)
{
    if (network_error_)
        return SaveOutcome::NetworkDamaged;
    if (offsets_error_ && !replace_damaged)
        return SaveOutcome::DamagedNotReplaced;
    write_file_atomic(file_, text());
    offsets_error_.reset();
    return SaveOutcome::Saved;
}

CheckResult check_def_offset(ModelType model, const Project& project)
{
    DefOffset offsets(model);
    offsets.show(project);
    if (offsets.network_error())
        throw *offsets.network_error();
    if (offsets.offsets_error())
        throw *offsets.offsets_error();
    return offsets.Check_Data();
}

}  // namespace tessera
