/*
 * Opens, creates and ends Firebird attachments through the client's dispatcher, and runs single
 * statements on them. attach and create send the same kind of parameter block built by dpb and
 * keep the returned handle in m_att, the only state. Every server call goes through call, which
 * hands the lambda a status wrapper. detach and abandon clear m_att, and the destructor detaches
 * whatever is still attached, falling back to releasing the handle.
 */
#include "fb/Attachment.h"

#include "fb/Client.h"
#include "fb/DeadPeer.h"
#include "fb/Error.h"
#include "fb/Transaction.h"

#include <memory>

namespace velmora::fb {

namespace {

// Builds the parameter block that attach and create send: user and password, SQL dialect 3, UTF8
// as the connection character set and the short connect timeout. Creating adds UTF8 as the new
// database's own character set, and embeddedOnly limits the providers to the engine inside the
// client.
QByteArray dpb(const Login &login, bool embeddedOnly, bool creating)
{
    return call([&](Firebird::ThrowStatusWrapper *st) {
        const Owned<Firebird::IXpbBuilder> b(util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0));
        b->insertString(st, isc_dpb_user_name, login.user.toUtf8().constData());
        b->insertString(st, isc_dpb_password, login.password.toUtf8().constData());
        b->insertInt(st, isc_dpb_sql_dialect, 3);
        b->insertString(st, isc_dpb_lc_ctype, "UTF8");
        b->insertInt(st, isc_dpb_connect_timeout, connectTimeoutSeconds);
        if (creating)
            b->insertString(st, isc_dpb_set_db_charset, "UTF8");
        if (embeddedOnly)
            b->insertString(st, isc_dpb_config, "Providers=Engine12");
        // The bytes are copied out while the builder still exists, so the returned array does not
        // point into the builder's buffer.
        QByteArray out(reinterpret_cast<const char *>(b->getBuffer(st)),
                       static_cast<int>(b->getBufferLength(st)));
        return out;
    });
}

} // namespace

Attachment::~Attachment()
{
    if (!m_att)
        return;
    try {
        // detach clears m_att only after the server call succeeded, so when it throws the handle
        // is still set for the release below.
        detach();
    } catch (const Error &) {
        // A destructor cannot report; the handle is given back all the same.
        m_att->release();
    }
}

void Attachment::attach(const QString &connection, const Login &login, bool embeddedOnly)
{
    const QByteArray params = dpb(login, embeddedOnly, false);
    m_att = call([&](Firebird::ThrowStatusWrapper *st) {
        return master()->getDispatcher()->attachDatabase(
            st, bytes(connection).constData(), static_cast<unsigned>(params.size()),
            reinterpret_cast<const unsigned char *>(params.constData()));
    });
    // Runs only after attachDatabase returned a handle; create does not make this call.
    boundDeadPeer(connection);
}

void Attachment::create(const QString &connection, const Login &login, bool embeddedOnly)
{
    const QByteArray params = dpb(login, embeddedOnly, true);
    m_att = call([&](Firebird::ThrowStatusWrapper *st) {
        return master()->getDispatcher()->createDatabase(
            st, bytes(connection).constData(), static_cast<unsigned>(params.size()),
            reinterpret_cast<const unsigned char *>(params.constData()));
    });
}

void Attachment::detach()
{
    if (!m_att)
        return;
    call([&](Firebird::ThrowStatusWrapper *st) { m_att->detach(st); });
    // Cleared after the call, so a failed detach leaves the handle for the destructor or abandon.
    m_att = nullptr;
}

void Attachment::abandon()
{
    if (!m_att)
        return;
    m_att->release();
    m_att = nullptr;
}

void Attachment::ping()
{
    if (!m_att)
        throw Error(QStringLiteral("Database non connesso"), {});
    call([&](Firebird::ThrowStatusWrapper *st) { m_att->ping(st); });
}

void Attachment::execute(Transaction &tr, const QString &sql)
{
    const QByteArray text = bytes(sql);
    call([&](Firebird::ThrowStatusWrapper *st) {
        // Dialect 3, with no input or output message.
        m_att->execute(st, tr.handle(), 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
    });
}

quint64 Attachment::executeCounting(Transaction &tr, const QString &sql)
{
    const QByteArray text = bytes(sql);
    return call([&](Firebird::ThrowStatusWrapper *st) {
        // Prepared, not run at once: only a statement can tell its rows.
        const std::unique_ptr<Firebird::IStatement, decltype([](Firebird::IStatement *s) { s->release(); })> statement(
            m_att->prepare(st, tr.handle(), 0, text.constData(), 3, 0));
        // The unique_ptr releases the statement whether execute returns or throws.
        statement->execute(st, tr.handle(), nullptr, nullptr, nullptr, nullptr);
        return statement->getAffectedRecords(st);
    });
}

} // namespace velmora::fb
