/*
 * Runs a query once and keeps every row in memory, so reading, searching and reshaping the rows
 * never go back to the server. open fetches through a Firebird cursor and packs each cell into
 * m_data as a null flag byte followed by the value in a fixed form for its kind. m_cells holds one
 * offset into m_data per row and column, row after row, and m_columns gives each column's kind,
 * scale and width. m_row is a cursor that may stand one past the last row; value, locate, dropRows
 * and mergeRows all read the packed bytes, so open must have filled them first.
 */
#include "fb/ResultSet.h"

#include "fb/Attachment.h"
#include "fb/Client.h"
#include "fb/Error.h"
#include "fb/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora::fb {

namespace {

// Deleter for Firebird interfaces, which are ended with release() rather than delete.
struct Releaser {
    template <class T>
    void operator()(T *p) const { p->release(); }
};
template <class T>
using Ref = std::unique_ptr<T, Releaser>;

// Bytes the server reserves per character, used to turn a text column's byte length into
// characters.
int bytesPerChar(unsigned charset)
{
    switch (charset) {
    case 3: return 3;   // UNICODE_FSS
    case 4: return 4;   // UTF8
    default: return 1;  // NONE, OCTETS and the one-byte sets
    }
}

// Firebird counts days from 17 November 1858, the modified Julian day 0.
QDate toDate(ISC_DATE d)
{
    return QDate::fromJulianDay(static_cast<qint64>(d) + 2400001);
}

QTime toTime(ISC_TIME t)
{
    // ISC_TIME counts tenths of a millisecond, so 10 s arrives as 100000 and becomes 10000 ms.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
}

// memcpy, because offsets into the fetch buffer and into m_data carry no alignment.
template <class T>
T load(const char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Appends the value's raw bytes in the machine's own order; load reads them back the same way.
template <class T>
void append(std::vector<char> &out, T v)
{
    const auto *p = reinterpret_cast<const char *>(&v);
    out.insert(out.end(), p, p + sizeof v);
}

// Where one output column lies in the fetch buffer.
struct Slot {
    // The SQL type with the nullable bit already cleared.
    unsigned type;
    unsigned offset;
    // Where the 16-bit null indicator lies.
    unsigned nullOffset;
    // Declared byte length; for SQL_TEXT this is the full padded width.
    unsigned length;
};

} // namespace

void ResultSet::open(Transaction &tr, const QString &sql)
{
    // Clears any earlier rows first; m_sql keeps the text for reopen.
    close();
    m_sql = sql;
    tr.start();
    const QByteArray text = bytes(sql);

    Status status;
    try {
        Ref<Firebird::IStatement> stmt(tr.attachment().handle()->prepare(
            &status, tr.handle(), 0, text.constData(), 3,
            Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        Ref<Firebird::IMessageMetadata> meta(stmt->getOutputMetadata(&status));
        const unsigned count = meta->getCount(&status);
        std::vector<Slot> slots;
        for (unsigned i = 0; i < count; ++i) {
            // The low bit of a Firebird SQL type marks a nullable column; clearing it lets one
            // case serve both forms.
            const unsigned type = meta->getType(&status, i) & ~1u;
            Column c{QString::fromUtf8(meta->getAlias(&status, i)), Kind::Text,
                     meta->getScale(&status, i), 0};
            switch (type) {
            case SQL_VARYING:
            case SQL_TEXT:
                // Width in characters: CHAR(10) in UTF8 is 40 bytes, 40 / 4 = 10.
                c.width = static_cast<int>(meta->getLength(&status, i))
                          / bytesPerChar(meta->getCharSet(&status, i));
                break;
            case SQL_SHORT:
            case SQL_LONG:
            // A nonzero scale is an exact number kept as an integer: with scale -2, 123.45 is
            // stored as 12345.
            case SQL_INT64: c.kind = c.scale == 0 ? Kind::Integer : Kind::Scaled; break;
            case SQL_FLOAT:
            case SQL_DOUBLE: c.kind = Kind::Real; break;
            case SQL_TYPE_DATE: c.kind = Kind::Date; break;
            case SQL_TYPE_TIME: c.kind = Kind::Time; break;
            case SQL_TIMESTAMP: c.kind = Kind::Stamp; break;
            case SQL_BOOLEAN: c.kind = Kind::Boolean; break;
            default:
                // Any other type, blobs among them, ends the open; the catch below empties the
                // set.
                throw Error(QStringLiteral("Tipo di colonna non gestito: %1").arg(c.name), {});
            }
            m_columns.push_back(c);
            slots.push_back({type, meta->getOffset(&status, i), meta->getNullOffset(&status, i),
                             meta->getLength(&status, i)});
        }

        // The metadata passed back as the output format keeps the buffer layout equal to the
        // offsets recorded in slots.
        Ref<Firebird::IResultSet> cursor(
            stmt->openCursor(&status, tr.handle(), nullptr, nullptr, meta.get(), 0));
        std::vector<unsigned char> buffer(meta->getMessageLength(&status));
        // One buffer is reused for every fetch; b stays valid because the vector is never resized.
        const unsigned char *b = buffer.data();
        while (cursor->fetchNext(&status, buffer.data()) == Firebird::IStatus::RESULT_OK) {
            for (std::size_t i = 0; i < slots.size(); ++i) {
                const Slot &s = slots[i];
                // Each offset points at the cell's null flag, and offsets go row by row, column by
                // column, which cell() relies on.
                m_cells.push_back(static_cast<std::uint32_t>(m_data.size()));
                // A nonzero indicator means NULL, and such a cell is the flag byte alone.
                const bool null = load<short>(reinterpret_cast<const char *>(b + s.nullOffset)) != 0;
                m_data.push_back(null ? 1 : 0);
                if (null)
                    continue;
                const char *p = reinterpret_cast<const char *>(b + s.offset);
                switch (s.type) {
                case SQL_VARYING: {
                    const auto len = load<std::uint16_t>(p);
                    // Text is stored as a 2-byte length followed by the UTF-8 bytes, the same for
                    // VARCHAR and CHAR.
                    append(m_data, len);
                    m_data.insert(m_data.end(), p + 2, p + 2 + len);
                    break;
                }
                case SQL_TEXT: {
                    // Fixed width: the blank padding is not part of the value.
                    std::uint16_t len = static_cast<std::uint16_t>(s.length);
                    // Trailing blanks are trimmed: "ab" in a CHAR(5) column is stored with length
                    // 2.
                    while (len > 0 && p[len - 1] == ' ')
                        --len;
                    append(m_data, len);
                    m_data.insert(m_data.end(), p, p + len);
                    break;
                }
                // Every integer size is widened to 8 bytes, so Integer and Scaled cells are read
                // one way.
                case SQL_SHORT: append(m_data, static_cast<qint64>(load<qint16>(p))); break;
                case SQL_LONG: append(m_data, static_cast<qint64>(load<qint32>(p))); break;
                case SQL_INT64: append(m_data, load<qint64>(p)); break;
                // FLOAT is widened to double so every Real cell is 8 bytes.
                case SQL_FLOAT: append(m_data, static_cast<double>(load<float>(p))); break;
                case SQL_DOUBLE: append(m_data, load<double>(p)); break;
                case SQL_TYPE_DATE:
                // Dates and times keep the server's raw 4-byte counts and are decoded only in
                // value().
                case SQL_TYPE_TIME: m_data.insert(m_data.end(), p, p + 4); break;
                // A timestamp is its date count followed by its time count, 4 bytes each.
                case SQL_TIMESTAMP: m_data.insert(m_data.end(), p, p + 8); break;
                case SQL_BOOLEAN: m_data.push_back(*p); break;
                }
            }
            ++m_rows;
        }
        // close and free end the cursor and statement on success, so the smart pointers give up
        // ownership instead of releasing them again.
        cursor->close(&status);
        cursor.release();
        stmt->free(&status);
        stmt.release();
    } catch (const Firebird::FbException &e) {
        // Drops the columns and rows read so far, then turns the Firebird exception into an Error.
        close();
        rethrow(e);
    } catch (...) {
        close();
        throw;
    }
    // Marked open and placed on the first row only once every row was read.
    m_open = true;
    m_row = 0;
}

void ResultSet::reopen(Transaction &tr)
{
    // open is given a copy rather than a reference to m_sql, the member it assigns.
    const QString sql = m_sql;
    open(tr, sql);
}

void ResultSet::close()
{
    // m_sql is left alone, so reopen still works after close.
    m_open = false;
    m_columns.clear();
    m_data.clear();
    m_cells.clear();
    m_rows = 0;
    m_row = 0;
}

QString ResultSet::columnName(int column) const
{
    return m_columns.at(static_cast<std::size_t>(column)).name;
}

int ResultSet::columnIndex(const QString &name) const
{
    // The first match wins, compared without case; -1 when no column has the name.
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

int ResultSet::requireColumn(const QString &name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("Colonna non trovata: %1").arg(name), {});
    return i;
}

int ResultSet::declaredWidth(const QString &name) const
{
    return m_columns[static_cast<std::size_t>(requireColumn(name))].width;
}

QStringList ResultSet::texts(const QString &name) const
{
    const int column = requireColumn(name);
    QStringList out;
    out.reserve(m_rows);
    // Walks every row regardless of m_row; a null cell gives an empty string.
    for (int row = 0; row < m_rows; ++row)
        out << value(row, column).toString();
    return out;
}

void ResultSet::next()
{
    // Stops at m_rows, the position past the last row.
    if (m_row < m_rows)
        ++m_row;
}

void ResultSet::setRow(int row)
{
    // Clamped to 0..m_rows, m_rows being past the end: with 5 rows, 9 becomes 5.
    m_row = qBound(0, row, m_rows);
}

const char *ResultSet::cell(int row, int column) const
{
    // The past-the-end position has no cell, so reading there throws.
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        throw Error(QStringLiteral("Riga o colonna fuori dai limiti"), {});
    // Cells are stored row-major: with 3 columns, row 2 column 1 is entry 7.
    return m_data.data() + m_cells[static_cast<std::size_t>(row) * m_columns.size()
                                   + static_cast<std::size_t>(column)];
}

bool ResultSet::isNull(int row, int column) const
{
    return *cell(row, column) != 0;
}

QVariant ResultSet::value(int row, int column) const
{
    const char *p = cell(row, column);
    // Steps past the null flag; a set flag gives an invalid QVariant.
    if (*p++)
        return {};
    const Column &c = m_columns[static_cast<std::size_t>(column)];
    switch (c.kind) {
    case Kind::Text: return QString::fromUtf8(p + 2, load<std::uint16_t>(p));
    case Kind::Integer: return load<qint64>(p);
    // 12345 with scale -2 gives 123.45.
    case Kind::Scaled: return static_cast<double>(load<qint64>(p)) * std::pow(10.0, c.scale);
    case Kind::Real: return load<double>(p);
    case Kind::Date: return toDate(load<ISC_DATE>(p));
    case Kind::Time: return toTime(load<ISC_TIME>(p));
    case Kind::Stamp: return QDateTime(toDate(load<ISC_DATE>(p)), toTime(load<ISC_TIME>(p + 4)));
    case Kind::Boolean: return *p != 0;
    }
    return {};
}

QVariant ResultSet::value(const QString &name) const
{
    return value(m_row, requireColumn(name));
}

bool ResultSet::locate(const QString &names, const QVariantList &values, bool ignoreCase)
{
    // Column names are separated by ';', empty parts skipped and each trimmed: "ID; NAME" pairs
    // with two values.
    const QStringList list = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (list.size() != values.size())
        throw Error(QStringLiteral("Ricerca con %1 colonne e %2 valori").arg(list.size()).arg(values.size()), {});

    // Each wanted value once in the form its column is packed in, so that
    // the walk over a long list compares bytes instead of decoding cells.
    struct Wanted {
        int column;
        QVariant value;
        enum class Way { Null, Bytes, Number, Date, Decoded } way;
        QByteArray bytes;
        qint64 number = 0;
        ISC_DATE date = 0;
    };
    std::vector<Wanted> wanted;
    for (int i = 0; i < list.size(); ++i) {
        // Every value starts as Decoded, the slow path through value(); only the cases below get a
        // packed form.
        Wanted w{requireColumn(list[i].trimmed()), values[i], Wanted::Way::Decoded, {}};
        const Kind kind = m_columns[static_cast<std::size_t>(w.column)].kind;
        const int type = w.value.typeId();
        if (w.value.isNull()) {
            w.way = Wanted::Way::Null;
        } else if (kind == Kind::Text && !ignoreCase) {
            // Case-sensitive text compares the UTF-8 bytes directly; ignoring case needs decoding.
            w.way = Wanted::Way::Bytes;
            w.bytes = w.value.toString().toUtf8();
        } else if (kind == Kind::Integer && (type == QMetaType::Int || type == QMetaType::LongLong
                                             || type == QMetaType::UInt || type == QMetaType::ULongLong)) {
            // Only an integer variant against an Integer column; a double or a Scaled column takes
            // the decoded way.
            w.way = Wanted::Way::Number;
            w.number = w.value.toLongLong();
        } else if (kind == Kind::Date && type == QMetaType::QDate) {
            w.way = Wanted::Way::Date;
            // The same day count the server uses, the inverse of toDate.
            w.date = static_cast<ISC_DATE>(w.value.toDate().toJulianDay() - 2400001);
        }
        wanted.push_back(std::move(w));
    }

    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    auto matches = [&](int r, const Wanted &w) {
        const char *p = cell(r, w.column);
        // When either side is null the cell matches only if both are: a null wanted value never
        // matches a value, nor a value a null cell.
        if (w.way == Wanted::Way::Null || *p)
            return w.way == Wanted::Way::Null && *p;
        ++p;
        switch (w.way) {
        case Wanted::Way::Bytes: {
            const auto len = load<std::uint16_t>(p);
            return len == w.bytes.size() && std::memcmp(p + 2, w.bytes.constData(), len) == 0;
        }
        case Wanted::Way::Number: return load<qint64>(p) == w.number;
        case Wanted::Way::Date: return load<ISC_DATE>(p) == w.date;
        default: break;
        }
        const QVariant v = value(r, w.column);
        if (v.typeId() == QMetaType::QString)
            return v.toString().compare(w.value.toString(), cs) == 0;
        // Other kinds match when the variants are equal or print the same, e.g. a Scaled 123.45
        // against the string "123.45".
        return v == w.value || v.toString() == w.value.toString();
    };
    // The first row where every value matches becomes the current row; when none does, m_row is
    // unchanged.
    for (int r = 0; r < m_rows; ++r) {
        if (std::all_of(wanted.begin(), wanted.end(), [&](const Wanted &w) { return matches(r, w); })) {
            m_row = r;
            return true;
        }
    }
    return false;
}

// Total bytes of a packed cell, flag included: a null is 1, text "abc" is 1 + 2 + 3 = 6.
std::size_t ResultSet::cellSize(const char *cell, Kind kind)
{
    if (*cell)
        return 1;
    switch (kind) {
    case Kind::Text: return 1 + 2 + load<std::uint16_t>(cell + 1);
    case Kind::Integer:
    case Kind::Scaled:
    case Kind::Real:
    case Kind::Stamp: return 1 + 8;
    case Kind::Date:
    case Kind::Time: return 1 + 4;
    case Kind::Boolean: return 1 + 1;
    }
    return 1;
}

int ResultSet::compareCells(const char *a, const char *b, Kind kind)
{
    // A null sorts before any value and equals another null.
    if (*a || *b)
        return int(*a == 0) - int(*b == 0);   // null before a value
    ++a;
    ++b;
    const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (kind) {
    case Kind::Text: {
        const auto la = load<std::uint16_t>(a);
        const auto lb = load<std::uint16_t>(b);
        // Compares UTF-8 bytes, not a locale order; with a common prefix the shorter comes first,
        // so "ab" sorts before "abc". Only the sign of the result is meaningful.
        const int bytes = std::memcmp(a + 2, b + 2, std::min(la, lb));
        return bytes != 0 ? bytes : order(la, lb);
    }
    case Kind::Integer:
    case Kind::Scaled: return order(load<qint64>(a), load<qint64>(b));
    case Kind::Real: return order(load<double>(a), load<double>(b));
    case Kind::Date: return order(load<ISC_DATE>(a), load<ISC_DATE>(b));
    case Kind::Time: return order(load<ISC_TIME>(a), load<ISC_TIME>(b));
    case Kind::Stamp: {
        const int days = order(load<ISC_DATE>(a), load<ISC_DATE>(b));
        // Date first, then time.
        return days != 0 ? days : order(load<ISC_TIME>(a + 4), load<ISC_TIME>(b + 4));
    }
    case Kind::Boolean: return order(*a, *b);
    }
    return 0;
}

int ResultSet::dropRows(int column, const std::vector<qint64> &sortedValues)
{
    const std::size_t width = m_columns.size();
    // Only Integer columns, since the values are compared as packed qint64.
    if (m_columns.at(static_cast<std::size_t>(column)).kind != Kind::Integer)
        throw Error(QStringLiteral("Colonna non numerica: %1").arg(m_columns[static_cast<std::size_t>(column)].name), {});
    // One pass: the rows kept move up over those dropped; the bytes of
    // those dropped stay unused until the set is read again.
    int kept = 0;
    int droppedBefore = 0;
    for (int r = 0; r < m_rows; ++r) {
        const char *p = cell(r, column);
        // sortedValues must be in ascending order for binary_search; a null cell is never dropped.
        const bool drop = *p == 0 && std::binary_search(sortedValues.begin(), sortedValues.end(), load<qint64>(p + 1));
        if (drop) {
            // Counts dropped rows above the cursor so it keeps pointing at the same row.
            if (r < m_row)
                ++droppedBefore;
            continue;
        }
        // Only offsets move; m_data keeps every cell's bytes.
        if (kept != r)
            std::copy_n(m_cells.begin() + std::ptrdiff_t(std::size_t(r) * width), width,
                        m_cells.begin() + std::ptrdiff_t(std::size_t(kept) * width));
        ++kept;
    }
    const int dropped = m_rows - kept;
    m_cells.resize(std::size_t(kept) * width);
    m_rows = kept;
    // With 5 rows, m_row 3, dropping rows 1 and 3: droppedBefore is 1 and m_row becomes 2, the old
    // row 4; a dropped current row yields the next kept one.
    m_row = std::min(m_row - droppedBefore, m_rows);
    return dropped;
}

void ResultSet::mergeRows(const ResultSet &from, const std::vector<int> &orderColumns)
{
    const std::size_t width = m_columns.size();
    // Only the column count and kinds must match; names are not compared, and cells are copied by
    // position.
    const bool same = from.m_columns.size() == width
                      && std::equal(m_columns.begin(), m_columns.end(), from.m_columns.begin(),
                                    [](const Column &a, const Column &b) { return a.kind == b.kind; });
    if (!same)
        throw Error(QStringLiteral("Righe di colonne diverse"), {});
    for (int f = 0; f < from.m_rows; ++f) {
        // After every row that does not sort after it.
        int low = 0;
        int high = m_rows;
        // Finds the first row that sorts strictly after the new one, taking this set as ordered by
        // orderColumns; equal rows keep the new row after them, and with no orderColumns it goes
        // to the end.
        while (low < high) {
            const int mid = low + (high - low) / 2;
            int order = 0;
            for (int c : orderColumns) {
                order = compareCells(from.cell(f, c), cell(mid, c), m_columns[std::size_t(c)].kind);
                if (order != 0)
                    break;
            }
            if (order < 0)
                high = mid;
            else
                low = mid + 1;
        }
        std::vector<std::uint32_t> offsets;
        offsets.reserve(width);
        for (std::size_t c = 0; c < width; ++c) {
            const char *p = from.cell(f, int(c));
            offsets.push_back(static_cast<std::uint32_t>(m_data.size()));
            // Cells are copied as their packed bytes onto the end of m_data; only the offsets go
            // in at position low.
            m_data.insert(m_data.end(), p, p + cellSize(p, m_columns[c].kind));
        }
        m_cells.insert(m_cells.begin() + std::ptrdiff_t(std::size_t(low) * width), offsets.begin(), offsets.end());
        // A cursor on or after the inserted row moves down one to stay on the same row; one past
        // the end stays past the end, e.g. 3 rows with m_row 3 become 4 rows with m_row 4.
        if (m_row < m_rows && low <= m_row)
            ++m_row;
        else if (m_row >= m_rows)
            m_row = m_rows + 1;   // past the end it stays
        ++m_rows;
    }
}

} // namespace velmora::fb
