/*
 * Checks the sentence code from the checksum up to the fix and its JSON. Tables of good and bad
 * input cover the parsers. The folding tests pass sentence bodies through feed, which wraps them
 * with nmeaLine and parses them again, so they run the same path as a received line. Receipt times
 * are fixed values, which keeps the day shifts independent of the real clock.
 */
#include "nav/nmea.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(Nmea, ChecksLines) {
  // The classic example sentence and its published checksum.
  EXPECT_EQ(nmeaLine("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
            "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
  // An empty `err` marks a line that must parse; talker and type are compared only then.
  struct Case {
    std::string_view line;
    std::optional<NMEAErr> err;
    std::string_view talker, type;
  };
  const Case cases[] = {
      {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", {}, "GP", "GGA"},
      {"xx\x01$HEHDT,274.07,T*19  \r\n", {}, "HE", "HDT"},  // noise before, blanks after
      {"$PGRME,15.0,M,45.0,M,25.0,M*1c", {}, "P", "GRME"},  // lower-case hex
      {"$HEHDT,274.07,T*2", NMEAErr::noSum, "", ""},  // one digit
      {"$HEHDT,274.07,T", NMEAErr::noSum, "", ""},
      {"$HEHDT,274.07,T*2C", NMEAErr::badSum, "", ""},
      {"$HEHDT,274.07,T*G1", NMEAErr::badSum, "", ""},
      {"!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*23", NMEAErr::noStart, "", ""},
      {"plain text", NMEAErr::noStart, "", ""},
      {"$GPXX,1*0a", NMEAErr::shortSentence, "", ""},  // 4-character address
      {"  \r\n", NMEAErr::empty, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto s = parseNMEA(c.line);
    if (c.err) {
      // The ASSERT leaves the test at once, which matters because error() may only be called when
      // there is no value.
      ASSERT_FALSE(s);
      EXPECT_EQ(nmeaErrText(s.error()), nmeaErrText(*c.err));
      continue;
    }
    // The streamed text is evaluated only on failure, so error() is not reached for a good
    // sentence.
    ASSERT_TRUE(s) << nmeaErrText(s.error());
    EXPECT_EQ(s->talker, c.talker);
    EXPECT_EQ(s->type, c.type);
  }
  auto s = parseNMEA("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47");
  // Two commas end the body, so fields 12 and 13 are both there and empty. num gives none both for
  // such a field and for index 40, past the end.
  EXPECT_EQ(s->f.size(), 14u);
  EXPECT_EQ(s->f[13], "");
  EXPECT_NEAR(*s->num(7), 0.9, 1e-12);
  EXPECT_FALSE(s->num(13) || s->num(40));
}

TEST(Nmea, ReadsPositionsAndTimes) {
  struct Case {
    std::string_view value, hemi;
    bool isLon;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"4807.038", "N", false, 48.1173},
      {"01131.000", "w", true, -11.516666667},
      {"9000.0", "S", false, -90.0},
      {"9100.000", "N", false, std::nullopt},  // 91°
      {"4860.0", "N", false, std::nullopt},    // minutes 60
      {"4807.038", "", false, std::nullopt},
      {"-4807.038", "N", false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.value, c.hemi));
    auto got = nmeaLatLon(c.value, c.hemi, c.isLon);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-6);
    }
  }
  EXPECT_EQ(nmeaTOD("235959.50"), std::chrono::seconds(86399) + std::chrono::milliseconds(500));
  // In turn: too short, hour 24, minute 60, seconds "0x", seconds 61.
  for (std::string_view bad : {"2400", "240000", "126000", "12000x", "120061"})
    EXPECT_FALSE(nmeaTOD(bad)) << bad;
}

// Feeds sentence bodies to a fresh accumulator at `recv`; the result of the last Apply.
bool feed(nmeaAcc& acc, std::initializer_list<std::string_view> bodies, const Time& recv) {
  bool pos = false;
  for (std::string_view b : bodies) {
    // A body that doesn't parse marks the test as failed and the loop goes on with the next one.
    auto s = parseNMEA(nmeaLine(b));
    EXPECT_TRUE(s) << b;
    if (s) pos = acc.Apply(s->talker, s->type, s->f, recv);
  }
  return pos;
}

TEST(Nmea, FoldsSentencesIntoTheFix) {
  // Noon lies far from either day change; `midnight` is five seconds past one, where a time of day
  // may belong to the day before.
  const Time recv = Time::fromCivil(2026, 3, 10, 12, 0, 5);
  const Time midnight = Time::fromCivil(2026, 3, 10, 0, 0, 5);
  {
    nmeaAcc acc;  // proprietary: counted only
    EXPECT_FALSE(feed(acc, {"PGRME,15.0,M,45.0,M,25.0,M"}, recv));
    EXPECT_EQ(acc.counts, (std::map<std::string, int>{{"GRME", 1}}));
    EXPECT_FALSE(acc.fix.havePos);
  }
  {
    nmeaAcc acc;  // RMC void: clock and date, no position
    EXPECT_FALSE(feed(acc, {"GPRMC,115959.00,V,0130.0000,N,10330.0000,E,12.0,45.0,100326,,,A"},
                      recv));
    EXPECT_FALSE(acc.fix.havePos);
    // Comes from a sentence with status V: the clock is taken although the position is refused.
    EXPECT_EQ(acc.fix.gpsTime, Time::fromCivil(2026, 3, 10, 11, 59, 59));
    EXPECT_EQ(acc.fix.gpsTimeAt, recv);
    // Mode N refuses the position; mode A gives it with speed and course.
    EXPECT_FALSE(feed(acc, {"GPRMC,115959,A,0130.0000,N,10330.0000,E,12.0,45.0,100326,,,N"},
                      recv));
    // An out-of-range course is dropped by itself; position and speed of the same sentence still
    // count.
    EXPECT_TRUE(feed(acc, {"GPRMC,115959,A,0130.0000,S,10330.0000,E,12.0,405.0,100326,,,A"},
                     recv));
    EXPECT_NEAR(acc.fix.lat, -1.5, 1e-9);
    EXPECT_EQ(acc.fix.sog, 12.0);
    EXPECT_FALSE(acc.fix.cog);  // 405 is out of range
    // RMC has no quality field and sets 1 because none was held yet.
    EXPECT_EQ(acc.fix.quality, 1);
    EXPECT_TRUE(feed(acc, {"GPGGA,120000,0130.0000,S,10330.0000,E,2,09,0.9,18.0,M,,,,"}, recv));
    EXPECT_EQ(acc.fix.quality, 2);
    EXPECT_EQ(acc.fix.sats, 9);
    feed(acc, {"GPRMC,120001,A,0130.0000,S,10330.0000,E,12.0,45.0,100326,,,A"}, recv);
    EXPECT_EQ(acc.fix.quality, 2);  // RMC keeps a GGA quality
  }
  {
    nmeaAcc acc;  // quality 0: no position
    EXPECT_FALSE(feed(acc, {"GPGGA,120000,0130.0000,N,10330.0000,E,0,00,,,M,,,,"}, recv));
    EXPECT_FALSE(acc.fix.havePos);
    // Before any date, 23:59:59 received at 00:00:05 is the previous day.
    EXPECT_TRUE(feed(acc, {"GPGGA,235959,0130.0000,N,10330.0000,E,1,08,1.0,,,,,,"}, midnight));
    EXPECT_EQ(acc.fix.posTime, Time::fromCivil(2026, 3, 9, 23, 59, 59));
    EXPECT_EQ(acc.fix.posAt, midnight);
  }
  {
    // The bow is at 0 and the boat makes 10 kn through the water, so 10 kn of apparent wind from
    // ahead is all its own motion: 10 - 10 = 0. Such a calm gives direction 0, still a value and
    // not an absent one.
    nmeaAcc acc;  // apparent wind dead ahead at the boat's own speed: no true wind
    feed(acc, {"HEHDT,0.0,T", "VWVHW,90.0,T,,M,10.0,N,18.5,K", "WIMWV,0.0,R,10.0,N,A"}, recv);
    EXPECT_EQ(acc.fix.heading, 0.0);  // VHW does not replace a HDT heading
    ASSERT_TRUE(acc.fix.windKn && acc.fix.windDir);
    EXPECT_NEAR(*acc.fix.windKn, 0, 1e-9);
    EXPECT_EQ(*acc.fix.windDir, 0);
    EXPECT_EQ(acc.fix.windAt, recv);
    // Same accumulator, so the heading of 0 from above still applies: 0 + 90 = 90.
    feed(acc, {"WIMWV,90.0,T,10.0,M,A"}, recv);  // true, off the bow; m/s
    EXPECT_NEAR(*acc.fix.windDir, 90, 1e-9);
    EXPECT_NEAR(*acc.fix.windKn, 19.438444924, 1e-6);
  }
  {
    nmeaAcc acc;  // a true wind angle without a heading changes nothing
    feed(acc, {"WIMWV,90.0,T,10.0,N,A"}, recv);
    EXPECT_FALSE(acc.fix.windDir);
    // The negative offset is ignored and the sounding stays 12.5; the positive one below is added,
    // 12.5 + 1.8 = 14.3.
    feed(acc, {"SDDPT,12.5,-1.2"}, recv);
    EXPECT_EQ(acc.fix.depth, 12.5);
    feed(acc, {"SDDPT,12.5,1.8"}, recv);
    EXPECT_NEAR(*acc.fix.depth, 14.3, 1e-9);
    // Lies more than 12 h before `recv` and is still not moved: a ZDA brings its own date, so
    // gpsTime doesn't go through stamp.
    feed(acc, {"GPZDA,235959.00,09,03,2026,00,00"}, recv);
    EXPECT_EQ(acc.date, Time::fromCivil(2026, 3, 9));
    EXPECT_EQ(acc.fix.gpsTime, Time::fromCivil(2026, 3, 9, 23, 59, 59));
  }
  // -10 wraps to 350, inside the N sector; 11.25 and 348.75 are the exact edges, and each belongs
  // to the sector that starts there.
  for (auto [deg, name] : {std::pair{-10.0, "N"}, {11.25, "NNE"}, {348.75, "N"}, {225.0, "SW"}})
    EXPECT_EQ(dir16(deg), name) << deg;
}

TEST(Nmea, WritesTheFix) {
  NavFix f;
  // The exact text fixes the key order and shows what an empty fix leaves out: satellites, hdop,
  // the optional readings and the talker. Unset times are still written, as year 1.
  EXPECT_EQ(Json(f).dump(),
            R"({"havePos":false,"lat":0.0,"lon":0.0,"posTime":"0001-01-01T00:00:00Z",)"
            R"("posAt":"0001-01-01T00:00:00Z","quality":0,"windAt":"0001-01-01T00:00:00Z",)"
            R"("gpsTime":"0001-01-01T00:00:00Z","gpsTimeAt":"0001-01-01T00:00:00Z"})");
  // A speed of 0 is a reading and must appear, unlike an unset one.
  f.sog = 0;
  f.talker = "GP";
  const Json j = f;
  EXPECT_EQ(j["sog"], 0.0);
  EXPECT_EQ(j["talker"], "GP");
  EXPECT_FALSE(j.contains("cog") || j.contains("sats"));
}

}  // namespace
}  // namespace brinmar
