/*
 * Opens a question for the bound dialog and suspends until answer() resolves the pending answer.
 * answer() is ignored while no question is open.
 */
#include "confirmation_prompt.h"

namespace noonstride {

QCoro::Task<bool> ConfirmationPrompt::ask(QString title, QString message)
{
    // The wait is taken before the question is shown, so an answer given during changed() is not
    // lost.
    auto answer = m_answer.wait();
    m_title = std::move(title);
    m_message = std::move(message);
    m_isOpen = true;
    Q_EMIT changed();
    co_return co_await answer;
}

void ConfirmationPrompt::answer(bool confirmed)
{
    if (!m_isOpen)
        return;
    m_isOpen = false;
    Q_EMIT changed();
    m_answer.resolve(confirmed);
}

} // namespace noonstride
