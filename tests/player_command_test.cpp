// Tests of the player commands: their texts as the server's reader takes
// them, and the arguments refused against the server's ranges.

#include <vesk/player/player_command.h>
#include <vesk/simparam/server_param.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

using namespace vesk;

namespace {

// One row of a command table. A null text makes check() expect a refusal, and reason is read in
// that branch alone: a refusal row must give one, since it is passed to std::string::find, while a
// row with a text can leave it null.
struct CommandCase {
    const char * name;
    // Returns the writer's own verdict, true when the command was written. A lambda may prepare
    // the writer before the call, as the synch_see rows do, because check() gives each row a
    // writer of its own.
    std::function< bool( PlayerCommandWriter & ) > write;
    const char * text;   //!< the text written, null for a refusal
    // Matched anywhere in the error text, so a row can pin a whole range such as "outside [0,
    // 100]" or a single word such as "itself".
    const char * reason; //!< a part of the refusal's reason
};

// ServerParam is one object shared by the whole test program, and the writer takes its ranges from
// it. The fixture resets it on both sides of a test, so the parameters one test parses in can
// neither shift the limits of the next nor leak into another suite.
class PlayerCommandTest : public testing::Test {
protected:
    // A reference to the shared instance, not a copy: what a test parses into SP is what the
    // writer checks its arguments against.
    ServerParam & SP = ServerParam::instance();

    void SetUp() override { SP.setDefaultParam(); }
    // GoogleTest runs this even after a failed ASSERT in the test body, so changed ranges do not
    // outlive a test that stops early.
    void TearDown() override { SP.setDefaultParam(); }

    // Runs the rows of [begin, end) at one protocol version. Each row first writes a valid dash
    // and then its own command, so both outcomes are checked on a writer that already holds a
    // text. The function must return void, because a failing ASSERT_TRUE leaves it with a plain
    // return.
    void check( const CommandCase * begin, const CommandCase * end, const double version )
    {
        for ( const CommandCase * c = begin; c != end; ++c )
        {
            // Names the row in each failure message; without it a failure would point at the same
            // few lines below for the whole table.
            SCOPED_TRACE( std::string( c->name ) + " at protocol " + std::to_string( version ) );
            // A new writer for each row keeps a mode such as synch_see, switched on by one row,
            // from deciding the result of the next.
            PlayerCommandWriter w( version );
            // The attentionto rows rest on this identity: OUR 7 and LEFT 7 are the player itself
            // and are refused, while OPP 7 and RIGHT 7 are another player and are written.
            w.setSelf( LEFT, 7 );
            // The power 10 has to be legal under each parameter set and protocol used here. If it
            // were refused, the ASSERT would end check() and the remaining rows would not run.
            ASSERT_TRUE( w.dash( 10.0 ) ); // a text that a refusal must clear
            const bool written = c->write( w );
            // The branch follows the table and not the returned value, so a command that is
            // wrongly accepted or wrongly refused fails instead of being checked as the other
            // kind.
            if ( c->text )
            {
                EXPECT_TRUE( written ) << w.error();
                // Building a std::string compares the characters; two char pointers under
                // EXPECT_EQ would be compared as addresses.
                EXPECT_EQ( c->text, std::string( w.text() ) );
                // The length leaves out the closing zero byte: "(bye)" counts 5. It also shows
                // that the new command replaced "(dash 10)" and was not appended to it.
                EXPECT_EQ( std::strlen( c->text ), w.length() );
                EXPECT_STREQ( "", w.error() );
            }
            else
            {
                EXPECT_FALSE( written ) << w.text();
                // The dash written above must be gone. If it stayed, a caller that sends text()
                // without looking at the result would send the previous command again.
                EXPECT_STREQ( "", w.text() );
                EXPECT_EQ( 0u, w.length() );
                // find() returns npos when the fragment is absent, so anything else means the
                // reason was given. The full error is printed on failure, as the row holds only a
                // part of it.
                EXPECT_NE( std::string::npos, std::string( w.error() ).find( c->reason ) ) << w.error();
            }
        }
    }
};

// NaN compares false with both limits, so a test of the form "below min or above max" would let it
// through. That is why its row expects "is not a finite number" and not a range.
const double NaN = std::numeric_limits< double >::quiet_NaN();
// Used for the last argument of dashLegs, where the error must name the right leg's direction
// although the three arguments before it are valid.
const double INF = std::numeric_limits< double >::infinity();

} // namespace

// Where a command has a range, rows sit on a limit and beyond it: catch takes -90 and refuses 91,
// and move takes 57.5 and -39, which is 5 beyond 52.5 and 34, but refuses -57.6. The numbers must
// come out short and still exact: 100 without a fraction, 33.333333333333336 with all its digits,
// and -0 with its sign.
TEST_F( PlayerCommandTest, EveryCommandWithGoodAndBadArguments )
{
    // the defaults of rcssserver 19: dash power 0 to 100, dash and turn
    // directions -180 to 180, kick power -100 to 100, neck -180 to 180,
    // catch -90 to 90, say up to 10 characters
    const CommandCase cases[] = {
        { "init", []( PlayerCommandWriter & w ) { return w.init( "MORVEL", false ); }, "(init MORVEL (version 19))",
          nullptr },
        { "init goalie", []( PlayerCommandWriter & w ) { return w.init( "a+b-c_9", true ); },
          "(init a+b-c_9 (version 19) (goalie))", nullptr },
        { "init 15 characters", []( PlayerCommandWriter & w ) { return w.init( "ABCDEFGHIJKLMNO", false ); },
          "(init ABCDEFGHIJKLMNO (version 19))", nullptr },
        { "init 16 characters", []( PlayerCommandWriter & w ) { return w.init( "ABCDEFGHIJKLMNOP", false ); }, nullptr,
          "team name [ABCDEFGHIJKLMNOP]" },
        { "init empty name", []( PlayerCommandWriter & w ) { return w.init( "", false ); }, nullptr, "team name []" },
        { "init blank", []( PlayerCommandWriter & w ) { return w.init( "MOR VEL", false ); }, nullptr, "team name" },
        { "init parenthesis", []( PlayerCommandWriter & w ) { return w.init( "a)", false ); }, nullptr, "team name" },
        { "init dot", []( PlayerCommandWriter & w ) { return w.init( "a.b", false ); }, nullptr, "team name" },
        { "reconnect", []( PlayerCommandWriter & w ) { return w.reconnect( "MORVEL", 11 ); }, "(reconnect MORVEL 11)",
          nullptr },
        { "reconnect 12", []( PlayerCommandWriter & w ) { return w.reconnect( "MORVEL", 12 ); }, nullptr,
          "number 12 is outside [1, 11]" },

        { "dash", []( PlayerCommandWriter & w ) { return w.dash( 100.0 ); }, "(dash 100)", nullptr },
        { "dash fraction", []( PlayerCommandWriter & w ) { return w.dash( 0.5 ); }, "(dash 0.5)", nullptr },
        { "dash tiny", []( PlayerCommandWriter & w ) { return w.dash( 1e-05 ); }, "(dash 1e-05)", nullptr },
        { "dash exact", []( PlayerCommandWriter & w ) { return w.dash( 33.333333333333336 ); },
          "(dash 33.333333333333336)", nullptr },
        { "dash over", []( PlayerCommandWriter & w ) { return w.dash( 100.5 ); }, nullptr,
          "dash: power 100.5 is outside [0, 100]" },
        { "dash back", []( PlayerCommandWriter & w ) { return w.dash( -1.0 ); }, nullptr,
          "power -1 is outside [0, 100]" },
        { "dash nan", []( PlayerCommandWriter & w ) { return w.dash( NaN ); }, nullptr, "is not a finite number" },
        { "dash direction", []( PlayerCommandWriter & w ) { return w.dash( 80.0, -90.0 ); }, "(dash 80 -90)", nullptr },
        { "dash direction over", []( PlayerCommandWriter & w ) { return w.dash( 80.0, 180.5 ); }, nullptr,
          "direction 180.5 is outside [-180, 180]" },
        { "dash legs", []( PlayerCommandWriter & w ) { return w.dashLegs( 50.0, 0.0, 100.0, -45.0 ); },
          "(dash (l 50 0) (r 100 -45))", nullptr },
        { "dash legs bad", []( PlayerCommandWriter & w ) { return w.dashLegs( 50.0, 0.0, 100.0, INF ); }, nullptr,
          "right direction inf is not a finite number" },

        { "turn", []( PlayerCommandWriter & w ) { return w.turn( -180.0 ); }, "(turn -180)", nullptr },
        { "turn negative zero", []( PlayerCommandWriter & w ) { return w.turn( -0.0 ); }, "(turn -0)", nullptr },
        { "turn over", []( PlayerCommandWriter & w ) { return w.turn( 181.0 ); }, nullptr,
          "turn: moment 181 is outside [-180, 180]" },
        { "turn_neck", []( PlayerCommandWriter & w ) { return w.turnNeck( 90.0 ); }, "(turn_neck 90)", nullptr },
        { "turn_neck over", []( PlayerCommandWriter & w ) { return w.turnNeck( -200.0 ); }, nullptr,
          "turn_neck: moment -200" },

        { "kick", []( PlayerCommandWriter & w ) { return w.kick( 55.25, 12.5 ); }, "(kick 55.25 12.5)", nullptr },
        { "kick backwards", []( PlayerCommandWriter & w ) { return w.kick( -100.0, 0.0 ); }, "(kick -100 0)", nullptr },
        { "kick power over", []( PlayerCommandWriter & w ) { return w.kick( 101.0, 0.0 ); }, nullptr,
          "kick: power 101 is outside [-100, 100]" },
        { "kick direction over", []( PlayerCommandWriter & w ) { return w.kick( 50.0, -190.0 ); }, nullptr,
          "kick: direction -190" },

        { "tackle", []( PlayerCommandWriter & w ) { return w.tackle( -30.0 ); }, "(tackle -30)", nullptr },
        { "tackle foul", []( PlayerCommandWriter & w ) { return w.tackle( 20.0, true ); }, "(tackle 20 on)", nullptr },
        { "tackle no foul", []( PlayerCommandWriter & w ) { return w.tackle( 20.0, false ); }, "(tackle 20 off)",
          nullptr },
        { "tackle over", []( PlayerCommandWriter & w ) { return w.tackle( 200.0 ); }, nullptr,
          "tackle: direction 200 is outside [-180, 180]" },
        { "tackle foul over", []( PlayerCommandWriter & w ) { return w.tackle( 200.0, true ); }, nullptr,
          "tackle: direction 200" },

        { "catch", []( PlayerCommandWriter & w ) { return w.goalieCatch( -90.0 ); }, "(catch -90)", nullptr },
        { "catch over", []( PlayerCommandWriter & w ) { return w.goalieCatch( 91.0 ); }, nullptr,
          "catch: direction 91 is outside [-90, 90]" },

        { "move", []( PlayerCommandWriter & w ) { return w.move( -52.5, 34.0 ); }, "(move -52.5 34)", nullptr },
        { "move margin", []( PlayerCommandWriter & w ) { return w.move( 57.5, -39.0 ); }, "(move 57.5 -39)", nullptr },
        { "move beyond", []( PlayerCommandWriter & w ) { return w.move( -57.6, 0.0 ); }, nullptr,
          "move: x -57.6 is outside [-57.5, 57.5]" },
        { "move beyond y", []( PlayerCommandWriter & w ) { return w.move( 0.0, 40.0 ); }, nullptr,
          "move: y 40 is outside [-39, 39]" },

        { "change_view", []( PlayerCommandWriter & w ) { return w.changeView( ViewWidth::WIDE ); },
          "(change_view wide)", nullptr },
        { "change_view low",
          []( PlayerCommandWriter & w ) { return w.changeView( ViewWidth::NARROW, ViewQuality::LOW ); },
          "(change_view narrow low)", nullptr },
        { "change_view low with synch_see",
          []( PlayerCommandWriter & w ) {
              // The flag must be set before changeView(), which consults it while building the
              // command. The row above writes LOW without the flag, so the refusal here comes from
              // the flag together with the quality.
              w.setSynchSee( true );
              return w.changeView( ViewWidth::NORMAL, ViewQuality::LOW );
          },
          nullptr, "synch_see is on" },
        { "change_view high with synch_see",
          []( PlayerCommandWriter & w ) {
              // The counterpart of the row above: with the same flag set, HIGH is still written,
              // so synch_see bars the low quality and not the whole command.
              w.setSynchSee( true );
              return w.changeView( ViewWidth::NORMAL, ViewQuality::HIGH );
          },
          "(change_view normal high)", nullptr },
        { "change_focus", []( PlayerCommandWriter & w ) { return w.changeFocus( -5.0, 30.0 ); }, "(change_focus -5 30)",
          nullptr },
        { "change_focus over", []( PlayerCommandWriter & w ) { return w.changeFocus( 41.0, 0.0 ); }, nullptr,
          "change_focus: distance 41" },

        { "pointto", []( PlayerCommandWriter & w ) { return w.pointTo( 12.5, -45.0 ); }, "(pointto 12.5 -45)",
          nullptr },
        { "pointto negative", []( PlayerCommandWriter & w ) { return w.pointTo( -1.0, 0.0 ); }, nullptr,
          "pointto: distance -1 is outside [0, 1000]" },
        { "pointto direction", []( PlayerCommandWriter & w ) { return w.pointTo( 1.0, 270.0 ); }, nullptr,
          "pointto: direction 270" },
        { "pointto off", []( PlayerCommandWriter & w ) { return w.pointToOff(); }, "(pointto off)", nullptr },

        { "attentionto", []( PlayerCommandWriter & w ) { return w.attentionTo( TeamSide::OPP, 7 ); },
          "(attentionto opp 7)", nullptr },
        { "attentionto teammate", []( PlayerCommandWriter & w ) { return w.attentionTo( TeamSide::OUR, 11 ); },
          "(attentionto our 11)", nullptr },
        { "attentionto right 7", []( PlayerCommandWriter & w ) { return w.attentionTo( TeamSide::RIGHT, 7 ); },
          "(attentionto r 7)", nullptr },
        { "attentionto self", []( PlayerCommandWriter & w ) { return w.attentionTo( TeamSide::OUR, 7 ); }, nullptr,
          "cannot attend to itself" },
        { "attentionto self by side", []( PlayerCommandWriter & w ) { return w.attentionTo( TeamSide::LEFT, 7 ); },
          nullptr, "itself" },
        { "attentionto 0", []( PlayerCommandWriter & w ) { return w.attentionTo( TeamSide::OPP, 0 ); }, nullptr,
          "number 0 is outside [1, 11]" },
        { "attentionto 12", []( PlayerCommandWriter & w ) { return w.attentionTo( TeamSide::OPP, 12 ); }, nullptr,
          "number 12" },
        { "attentionto off", []( PlayerCommandWriter & w ) { return w.attentionToOff(); }, "(attentionto off)",
          nullptr },

        { "say", []( PlayerCommandWriter & w ) { return w.say( "pass (7)" ); }, "(say \"pass (7)\")", nullptr },
        { "say every sign", []( PlayerCommandWriter & w ) { return w.say( "+-*/?<>._ " ); }, "(say \"+-*/?<>._ \")",
          nullptr },
        { "say too long", []( PlayerCommandWriter & w ) { return w.say( "12345678901" ); }, nullptr,
          "11 characters, not 1 to 10" },
        { "say empty", []( PlayerCommandWriter & w ) { return w.say( "" ); }, nullptr, "0 characters" },
        { "say quote", []( PlayerCommandWriter & w ) { return w.say( "a\"b" ); }, nullptr, "character 0x22" },
        { "say comma", []( PlayerCommandWriter & w ) { return w.say( "a,b" ); }, nullptr, "character 0x2c" },

        { "sense_body", []( PlayerCommandWriter & w ) { return w.senseBody(); }, "(sense_body)", nullptr },
        { "score", []( PlayerCommandWriter & w ) { return w.score(); }, "(score)", nullptr },
        { "compression", []( PlayerCommandWriter & w ) { return w.compression( 9 ); }, "(compression 9)", nullptr },
        { "compression off", []( PlayerCommandWriter & w ) { return w.compression( -1 ); }, "(compression -1)",
          nullptr },
        { "compression 10", []( PlayerCommandWriter & w ) { return w.compression( 10 ); }, nullptr,
          "level 10 is outside [-1, 9]" },
        { "ear", []( PlayerCommandWriter & w ) { return w.ear( false ); }, "(ear (off))", nullptr },
        { "ear side", []( PlayerCommandWriter & w ) { return w.ear( true, TeamSide::OPP, EarMode::COMPLETE ); },
          "(ear (on opp complete))", nullptr },
        { "ear side both", []( PlayerCommandWriter & w ) { return w.ear( true, TeamSide::OUR ); }, "(ear (on our))",
          nullptr },
        { "synch_see", []( PlayerCommandWriter & w ) { return w.synchSee(); }, "(synch_see)", nullptr },
        { "gaussian_see", []( PlayerCommandWriter & w ) { return w.gaussianSee(); }, "(gaussian_see)", nullptr },
        { "clang", []( PlayerCommandWriter & w ) { return w.clang( 7, 8 ); }, "(clang (ver 7 8))", nullptr },
        { "clang reversed", []( PlayerCommandWriter & w ) { return w.clang( 8, 7 ); }, nullptr, "versions 8 to 7" },
        { "done", []( PlayerCommandWriter & w ) { return w.done(); }, "(done)", nullptr },
        { "bye", []( PlayerCommandWriter & w ) { return w.bye(); }, "(bye)", nullptr },
    };
    // std::begin and std::end take the bounds from the array type, so a row added to the table is
    // run without changing a count.
    check( std::begin( cases ), std::end( cases ), 19.0 );
}

// The same calls under other conditions: first an older protocol with the default parameters, then
// changed parameters. The order matters, because the parameters parsed in the second block stay in
// force until TearDown.
TEST_F( PlayerCommandTest, OlderProtocolsAndOtherParameters )
{
    {
        // The trace lasts until the closing brace of this block, so the next block's failures do
        // not carry its text.
        SCOPED_TRACE( "protocol 11: the tackle takes a power, there is no foul flag nor focus" );
        // At protocol 11 the argument of tackle() is checked as a power. The row with 100 could
        // not show this alone, since 100 is a legal direction too; the row with -1 does, being
        // legal as a direction but outside [0, 100] as a power.
        const CommandCase cases[] = {
            { "init", []( PlayerCommandWriter & w ) { return w.init( "MORVEL", false ); }, "(init MORVEL (version 11))",
              nullptr },
            { "tackle power", []( PlayerCommandWriter & w ) { return w.tackle( 100.0 ); }, "(tackle 100)", nullptr },
            // max_back_tackle_power is 0 on rcssserver 19
            { "tackle back", []( PlayerCommandWriter & w ) { return w.tackle( -1.0 ); }, nullptr,
              "tackle: power -1 is outside [0, 100]" },
            { "tackle foul", []( PlayerCommandWriter & w ) { return w.tackle( 50.0, true ); }, nullptr,
              "needs protocol 14" },
            { "change_focus", []( PlayerCommandWriter & w ) { return w.changeFocus( 1.0, 1.0 ); }, nullptr,
              "needs protocol 18" },
        };
        // Version 11 lies below both thresholds named in the reasons, 14 for the foul flag and 18
        // for the focus, so these two are refused for the protocol although their numbers are
        // ordinary.
        check( std::begin( cases ), std::end( cases ), 11.0 );
    }
    {
        SCOPED_TRACE( "the ranges follow the server's parameters" );
        // Only the named parameters change; the others keep the defaults from SetUp. The expected
        // ranges are therefore half new and half old: the turn goes from the default -180 up to
        // the parsed 90, the catch from -90 up to 45.
        SP.parse( "(server_param (min_dash_power -100)(max_dash_angle 90)(maxmoment 90)(max_catch_angle 45)"
                  "(say_msg_size 3)(max_back_tackle_power 50))",
                  19.0 );
        // Each row gives another result than the defaults would: a dash of -100 is now written,
        // while 91 as a dash direction or a turn, 46 as a catch and a say of four characters are
        // now refused.
        const CommandCase cases[] = {
            { "dash back", []( PlayerCommandWriter & w ) { return w.dash( -100.0 ); }, "(dash -100)", nullptr },
            { "dash direction", []( PlayerCommandWriter & w ) { return w.dash( 50.0, 91.0 ); }, nullptr,
              "direction 91 is outside [-180, 90]" },
            { "turn", []( PlayerCommandWriter & w ) { return w.turn( 91.0 ); }, nullptr,
              "moment 91 is outside [-180, 90]" },
            { "catch", []( PlayerCommandWriter & w ) { return w.goalieCatch( 46.0 ); }, nullptr,
              "direction 46 is outside [-90, 45]" },
            { "say", []( PlayerCommandWriter & w ) { return w.say( "abcd" ); }, nullptr, "4 characters, not 1 to 3" },
            { "say three", []( PlayerCommandWriter & w ) { return w.say( "abc" ); }, "(say \"abc\")", nullptr },
        };
        check( std::begin( cases ), std::end( cases ), 19.0 );
        // max_back_tackle_power is still 50 from the parse above, and the lower limit of the power
        // is its negative, so -50 sits on the limit and is written. With the default 0 the same
        // rule gave the range [0, 100] at protocol 11.
        const CommandCase old_cases[] = {
            { "tackle back", []( PlayerCommandWriter & w ) { return w.tackle( -50.0 ); }, "(tackle -50)", nullptr },
        };
        check( std::begin( old_cases ), std::end( old_cases ), 9.0 );
    }
}

// Raises the server's limit far above the buffer's, so that the buffer's own limit is the one that
// stops the text. Both calls use one writer, which also shows that a refusal clears a long text.
TEST_F( PlayerCommandTest, ALongSayFitsAndTheBufferNeverOverflows )
{
    // a server may allow long messages: the text grows up to the buffer, no further
    SP.parse( "(server_param (say_msg_size 100000))", 19.0 );
    // Created after the parse and without a version or setSelf(): a say needs neither here.
    PlayerCommandWriter w;
    EXPECT_TRUE( w.say( std::string( 8000, 'a' ) ) );
    // The 8 characters around the message are the six of (say " and the two of ") so the length is
    // 8008, still below 8191.
    EXPECT_EQ( 8000u + 8u, w.length() );
    // 9000 + 8 = 9008 characters pass the 8191 of the buffer although the server would allow
    // 100000, so the command is refused as a whole and not cut short.
    EXPECT_FALSE( w.say( std::string( 9000, 'a' ) ) );
    EXPECT_NE( std::string::npos, std::string( w.error() ).find( "longer than 8191 characters" ) ) << w.error();
    // The 8008 characters of the first say are dropped as well, so no part of either message is
    // left to send.
    EXPECT_EQ( 0u, w.length() );
}
