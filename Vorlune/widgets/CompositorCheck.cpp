/*
 * Runs the question and stores its answer in a block that copies share; without a question the
 * stored answer stays true.
 */
#include "Vorlune/widgets/CompositorCheck.h"

namespace vorlune::app {

CompositorCheck::CompositorCheck(std::function<bool()> question)
    : m_shared(std::make_shared<Shared>(Shared{std::move(question)}))
{
}

bool CompositorCheck::ask()
{
    if (m_shared->question)
        m_shared->lastAnswer = m_shared->question();
    return m_shared->lastAnswer;
}

} // namespace vorlune::app
