// The account the `mtdtool store` tests sign in to, as the fake delivery
// service tells it: the customer, two songs (the first with a second
// transposition) and their pieces as the service delivers them.
#pragma once

#include "support/delivery_replies.h"
#include "tools/writer/container_writer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace store_test {

inline std::string IdReply() { return testing_support::Reply("<msg>id</msg><cid>C42</cid>"); }

inline std::string AvailableReply() {
  return testing_support::Reply(
      "<msg>available</msg><TSN>T1</TSN><products><prd><ppn>AB1234567</ppn><oid>O1</oid><srn>S1</srn></prd>"
      "<prd><ppn>CD7654321</ppn><oid>O2</oid><srn>S2</srn></prd></products>");
}

inline std::string SongDataReply() {
  return testing_support::Reply(
      "<msg>songData</msg><songs>"
      "<song><ppn>AB1234567</ppn><oid>O1</oid><srn>S1</srn><siz>3000</siz><NAM>Blue Moon</NAM><ton>C Major</ton>"
      "<ppt>vl</ppt></song>"
      "<song><ppn>CD7654321</ppn><oid>O2</oid><srn>S2</srn><siz>3000</siz><NAM>Red Sky</NAM><ton>G Major</ton>"
      "<ppt>vl</ppt></song></songs>");
}

inline std::string TransReply() {
  return testing_support::Reply(
      "<msg>trans</msg><transpositions>"
      "<tran/><ppn>AB1234567</ppn><ton>C Major</ton><ud>0</ud>"
      "<tran/><ppn>AB1234567A</ppn><too>D Major</too><ud>2</ud>"
      "<tran/><ppn>CD7654321</ppn><ton>G Major</ton><ud>0</ud></transpositions>");
}

// A purchased piece of two pages, named by its title.
inline std::string PieceBytes(const std::string& productNumber, const std::string& title) {
  mtdwriter::ScoreSpec spec = mtdwriter::MakeExampleScore(2);
  spec.info = {{"Ippn", productNumber}, {"Idlr", "velmora"}, {"Ipag", "2"}, {"Icid", "C42"},
               {"Iclt", "Pat Doe"},     {"Ippt", "vl"},      {"Ifrn", "1.0"}, {"INAM", title}};
  const std::vector<uint8_t> bytes = mtdwriter::WriteScoreFile(spec);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace store_test
