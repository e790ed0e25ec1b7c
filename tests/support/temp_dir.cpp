/*
 * Reports Qt's reason when the temporary directory could not be made.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>

namespace noonstride::test {

TempDir::TempDir()
{
    EXPECT_TRUE(m_dir.isValid()) << m_dir.errorString().toStdString();
}

} // namespace noonstride::test
