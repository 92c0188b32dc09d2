#include "fb/Statement.h"

#include "fb/Attachment.h"
#include "fb/Error.h"
#include "fb/Transaction.h"

namespace velmora::fb {

void Statement::execute()
{
    m_tr.attachment().execute(started(), m_text);
}

quint64 Statement::executeCounting()
{
    return m_tr.attachment().executeCounting(started(), m_text);
}

Transaction &Statement::started() const
{
    if (!m_tr.active())
        throw Error(QStringLiteral("Transazione non attiva"), {});
    return m_tr;
}

} // namespace velmora::fb
