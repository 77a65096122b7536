#include "fundamentals/qt_conversions.h"

#include <sstream>

#include <gtest/gtest.h>
#include <QByteArray>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include "error_handling/traced_error.h"

namespace tavrel::fundamentals {
namespace {

template <typename T>
std::string streamed(const T& value) {
  std::ostringstream stream;
  stream << value;
  return stream.str();
}

TEST(QtConversions, ListsAndBytesRoundTrip) {
  const std::vector<std::string> texts{"Ärger", "日本語", "", "plain"};
  const auto list = toStringList(texts);
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list[1], QString::fromUtf8("日本語"));
  EXPECT_EQ(toVectorString(list), texts);
  const std::string bytes{"a\0b", 3};
  EXPECT_EQ(toQByteArray(bytes).size(), 3);
  EXPECT_EQ(toQByteArray(bytes).toStdString(), bytes);
}

TEST(QtConversions, ReadsTimes) {
  EXPECT_EQ(toQTime("07:05"), QTime(7, 5));
  EXPECT_EQ(toQTime("22:30:15"), QTime(22, 30, 15));
  for (const std::string text : {"25:00", "7", ""}) {
    try {
      toQTime(text);
      FAIL() << text;
    } catch (const error_handling::TracedError& error) {
      EXPECT_EQ(error.message(), "The supplied time string '" + text + "' is not valid.");
    }
  }
}

TEST(QtConversions, OptionalNumbersFromVariants) {
  EXPECT_FALSE(toOptionalUint64(QVariant{}));
  EXPECT_FALSE(toOptionalUint64(QVariant{QString{"abc"}}));
  EXPECT_EQ(toOptionalUint64(QVariant{QString{"42"}}), Optional<std::uint64_t>{42});
  EXPECT_EQ(toOptionalUint64(QVariant{qulonglong{18446744073709551615ULL}}),
            Optional<std::uint64_t>{18446744073709551615ULL});
}

TEST(QtConversions, OptionalsToVariants) {
  const internals::ToVariant toVariant;
  EXPECT_TRUE(toVariant(nullopt).isNull());
  EXPECT_FALSE(toVariant(nullopt).isValid());
  EXPECT_FALSE(toVariant(Optional<std::string>{}).isValid());
  EXPECT_EQ(toVariant(Optional<std::string>{"Größe"}).toString(), QString::fromUtf8("Größe"));
}

TEST(QtPrinting, TextsAndLists) {
  EXPECT_EQ(fmt::format("{}", QString::fromUtf8("Grüße")), "Grüße");
  EXPECT_EQ(fmt::format("[{:>6}]", QString{"ab"}), "[    ab]");
  EXPECT_EQ(fmt::format("{:.2}", QByteArray{"bytes"}), "by");
  EXPECT_EQ(fmt::format("{}", QStringList{"a", "b"}), "'a', 'b'");
  EXPECT_EQ(fmt::format("{}", QStringList{}), "''");
  EXPECT_EQ(fmt::format("{:*<10}", QStringList{"a"}), "'a'*******");
  EXPECT_EQ(streamed(QString::fromUtf8("Grüße")), "Grüße");
  EXPECT_EQ(streamed(QByteArray{"raw"}), "raw");
  EXPECT_EQ(streamed(QStringList{"a", "b"}), "'a', 'b'");
}

TEST(QtPrinting, PointsSizesAndTimes) {
  EXPECT_EQ(fmt::format("{}", QPoint{3, -4}), "(3, -4)");
  EXPECT_EQ(fmt::format("{}", QSize{800, 600}), "(800 x 600)");
  EXPECT_EQ(fmt::format("{:>12}", QSize{8, 6}), "     (8 x 6)");
  const QTime time{13, 7, 9, 500};
  EXPECT_EQ(fmt::format("{}", time), "13:07:09.500");
  EXPECT_EQ(fmt::format("{:hh:mm}", time), "13:07");
  EXPECT_EQ(streamed(QPoint{3, -4}), "(3, -4)");
  EXPECT_EQ(streamed(QSize{800, 600}), "(800 x 600)");
  EXPECT_EQ(streamed(time), "13:07:09.500");
}

}  // namespace
}  // namespace tavrel::fundamentals
