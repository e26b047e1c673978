// -*-c++-*-

/*!
  \file episode_page.cpp
  \brief The replay page of a run or a merge.
*/

#include "episode_page.h"

#include <vesk/internal/file_replacement.h>
#include <vesk/internal/text.h>
#include <vesk/results/results_writer.h>
#include <vesk/results/trajectory_file.h>
#include <vesk/simparam/server_param.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>
#include <sstream>

namespace vesk {

// the page's style and script: page.css and page.js, embedded by the build (cmake/embed_text.cmake)
extern const char EPISODE_PAGE_STYLE[];
extern const char EPISODE_PAGE_SCRIPT[];

namespace {

using internal::appendLong;

//! the page's data: one JSON object
void
page_data( std::string & out, const EpisodePageContent & c, std::size_t * replays )
{
    // Both pointers are dereferenced straight away, so the caller must have set them;
    // writeEpisodePage() puts empty objects in place of null ones before it calls this.
    const std::vector< EpisodeRecord > & records = *c.records;
    // The same n bounds the value names, the rows and the trajectories that can match, so no
    // replay refers to a row that is not listed. "episodes" below still gives the full number:
    // with 120000 records it says 120000 while 100000 rows follow.
    const std::size_t n = std::min( records.size(), EpisodePageContent::MAX_RECORDS );
    const std::vector< std::string > names = valueNames( records, n );
    std::vector< std::string > outcomes;
    // The labels keep the summary's order. Their positions serve as the outcome numbers in the
    // rows and as the indices of the colours, so the three must be built from this one list.
    for ( const EpisodeSummary::Outcome & o : c.summary->outcomes() ) outcomes.push_back( o.label );

    out += "{\"title\":";
    appendJsonString( out, c.title );
    out += ",\"runs\":";
    appendLong( out, c.runs );
    out += ",\"episodes\":";
    appendLong( out, static_cast< long >( records.size() ) );
    out += ",\"goal_width\":";
    appendJsonNumber( out, ServerParam::instance().goalWidth() );
    out += ",\"ball_size\":";
    appendJsonNumber( out, ServerParam::instance().ballSize() );
    out += ",\"outcomes\":[";
    for ( std::size_t i = 0; i < outcomes.size(); ++i )
    {
        if ( i ) out += ',';
        appendJsonString( out, outcomes[i] );
    }
    out += "],\"colours\":[";
    for ( std::size_t i = 0; i < outcomes.size(); ++i )
    {
        if ( i ) out += ',';
        // The index and label are the ones the summary table and the picture pass to
        // outcomeColour(), which is what gives an outcome one colour throughout the page.
        appendJsonString( out, outcomeColour( i, outcomes[i] ) );
    }
    out += "],\"values\":[";
    for ( std::size_t i = 0; i < names.size(); ++i )
    {
        if ( i ) out += ',';
        appendJsonString( out, names[i] );
    }
    // each record: run, index, start_cycle, end_cycle, cycles, outcome (its
    // index), side, unum, ball start, end and out (x, y each), unobserved,
    // the values in the order of "values" (null: none)
    out +=
        "],\"columns\":[\"run\",\"index\",\"start_cycle\",\"end_cycle\",\"cycles\",\"outcome\",\"side\",\"unum\","
        "\"ball_start_x\",\"ball_start_y\",\"ball_end_x\",\"ball_end_y\",\"ball_out_x\",\"ball_out_y\",\"unobserved\"],"
        "\"records\":[";
    // Each row is a bare array read by position: the 15 fields named in "columns", then one nested
    // array of values. A field added here needs its name at the same place in that list.
    for ( std::size_t i = 0; i < n; ++i )
    {
        const EpisodeRecord & r = records[i];
        if ( i ) out += ',';
        out += '[';
        appendLong( out, r.run );
        out += ',';
        appendLong( out, r.index );
        out += ',';
        appendLong( out, r.start_cycle );
        out += ',';
        appendLong( out, r.end_cycle );
        out += ',';
        appendLong( out, r.cycles );
        out += ',';
        // The outcome is written as its position among the labels: with "goal" and "time_out"
        // declared in that order, "time_out" gives 1. When the search finds nothing, k equals the
        // size and 0 is written.
        const std::size_t k = std::find( outcomes.begin(), outcomes.end(), r.outcome ) - outcomes.begin();
        appendLong( out, static_cast< long >( k < outcomes.size() ? k : 0 ) );
        out += ",\"";
        // A neutral side leaves the string empty, so the field is present in the row and the later
        // ones keep their positions.
        if ( r.side != NEUTRAL ) out += sideLetter( r.side );
        out += "\",";
        appendLong( out, r.unum );
        for ( const double v :
              { r.ball_start.x, r.ball_start.y, r.ball_end.x, r.ball_end.y, r.ball_out.x, r.ball_out.y } )
        {
            out += ',';
            appendJsonNumber( out, v );
        }
        out += ',';
        appendLong( out, r.unobserved );
        out += ",[";
        for ( std::size_t v = 0; v < names.size(); ++v )
        {
            if ( v ) out += ',';
            // The values are looked up by name because a record need not have all of them. The
            // null keeps the rest aligned: with names a and b, a record that has only b = 2 gives
            // [null,2].
            const EpisodeValue * value = r.find( names[v] );
            if ( value )
                appendJsonNumber( out, value->value );
            else
                out += "null";
        }
        out += "]]";
    }

    // the trajectories of the records listed, the first ones
    out += "],\"replays\":[";
    *replays = 0;
    if ( c.trajectories )
    {
        // The key is run and index together, since the index alone may repeat between the runs of
        // a merge.
        std::set< std::pair< int, long > > listed;
        for ( std::size_t i = 0; i < n; ++i ) listed.insert( std::make_pair( records[i].run, records[i].index ) );
        for ( const TrajectoryData & t : *c.trajectories )
        {
            if ( *replays >= EpisodePageContent::MAX_REPLAYS ) break;
            // Erasing the key both tests and consumes it. A trajectory without a listed record is
            // passed over, and so is a second one for the same episode, so the first one met is
            // written. The replays therefore follow the order of the trajectories, not that of the
            // records.
            if ( ! listed.erase( std::make_pair( t.run, t.index ) ) ) continue;
            if ( *replays ) out += ',';
            appendTrajectoryJson( out, t );
            ++*replays;
        }
    }
    out += "]}";
}

} // namespace

// Works on a shallow copy of the content: the title is copied, the pointers still refer to the
// caller's objects, and null records or summary are replaced by empty statics. Null trajectories
// or a null picture stay null and just leave their part of the page empty.
void
writeEpisodePage( std::ostream & os, const EpisodePageContent & c )
{
    static const std::vector< EpisodeRecord > s_no_records;
    static const EpisodeSummary s_no_summary;
    EpisodePageContent content = c;
    if ( ! content.records ) content.records = &s_no_records;
    if ( ! content.summary ) content.summary = &s_no_summary;
    const EpisodeSummary & summary = *content.summary;

    std::string data;
    data.reserve( 1 << 16 );
    std::size_t replays = 0;
    // The data are built before anything is written, because the number of replays is known only
    // afterwards and the head line, which comes earlier in the page than the data, has to state
    // it.
    page_data( data, content, &replays );

    // The policy blocks all loading by default. The inline allowances are needed for the embedded
    // style and script and for the swatches' style attributes; data: images are allowed for the
    // empty icon, which keeps browsers from asking for a default one.
    os << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
          "style-src 'unsafe-inline'; img-src data:\">\n"
       << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
       << "<link rel=\"icon\" href=\"data:,\">\n<title>";
    // The title is text from outside, so here and in the heading it goes through writeHtmlText()
    // rather than straight into the markup.
    internal::writeHtmlText( os, content.title );
    os << " \xe2\x80\x94 episodes</title>\n<style>\n\n" << EPISODE_PAGE_STYLE << "</style>\n</head>\n<body>\n";

    // the head and the summary, written here; the rest drawn by the script
    const long episodes = static_cast< long >( content.records->size() );
    os << "<header><h1>";
    internal::writeHtmlText( os, content.title );
    os << "</h1><p class=\"sub\">" << summary.episodes() << ( summary.episodes() == 1 ? " episode" : " episodes" );
    if ( content.runs > 0 ) os << " in " << content.runs << ( content.runs == 1 ? " run" : " runs" );
    os << "; " << replays << " with a replay";
    if ( episodes > static_cast< long >( EpisodePageContent::MAX_RECORDS ) )
    {
        os << "; the first " << EpisodePageContent::MAX_RECORDS << " listed";
    }
    // The links work through the ids of the five sections written below, so a section's id and its
    // link have to change together.
    os << "</p>\n<nav><a href=\"#summary\">outcomes</a> <a href=\"#picture\">picture</a> "
          "<a href=\"#chart\">by value</a> <a href=\"#episodes\">episodes</a> <a href=\"#replay\">replay</a></nav>"
          "</header>\n";

    os << "<section id=\"summary\"><h2>Outcomes</h2>\n<table class=\"summary\"><thead><tr><th>outcome</th>"
          "<th>count</th><th>share</th></tr></thead><tbody>\n";
    const std::vector< EpisodeSummary::Outcome > & outcomes = summary.outcomes();
    for ( std::size_t i = 0; i < outcomes.size(); ++i )
    {
        char share[32];
        // share() is a fraction of all episodes: 3 of 8 gives 0.375, shown as 37.5%.
        std::snprintf( share, sizeof( share ), "%.1f%%", 100.0 * summary.share( outcomes[i].label ) );
        os << "<tr><td><span class=\"swatch\" style=\"background:" << outcomeColour( i, outcomes[i].label )
           << "\"></span>";
        internal::writeHtmlText( os, outcomes[i].label );
        os << "</td><td class=\"n\">" << outcomes[i].count << "</td><td class=\"n\">" << share << "</td></tr>\n";
    }
    char lengths[160];
    // Formatted even without episodes, but then "no episodes" is shown instead, since the zeros
    // would read as measured lengths.
    std::snprintf( lengths, sizeof( lengths ), "cycles: mean %.2f, sd %.2f, min %ld, max %ld", summary.meanCycles(),
                   summary.sdCycles(), summary.minCycles(), summary.maxCycles() );
    os << "</tbody></table>\n<p class=\"lengths\">" << ( summary.episodes() > 0 ? lengths : "no episodes" );
    if ( summary.unobservedEpisodes() > 0 )
    {
        os << "; " << summary.unobservedEpisodes() << " episodes had cycles no see_global showed";
    }
    os << "</p></section>\n";

    os << "<section id=\"picture\"><h2>Picture</h2>\n";
    if ( content.picture )
    {
        std::ostringstream svg;
        writeEpisodeSvg( svg, *content.picture, summary, content.title );
        std::string text = svg.str();
        // writeEpisodeSvg() begins with an XML declaration on a line of its own, which has no
        // place inside an HTML body. Everything up to and including the first line break is
        // dropped, leaving the svg element.
        if ( text.compare( 0, 5, "<?xml" ) == 0 ) text.erase( 0, text.find( '\n' ) + 1 );
        os << "<div class=\"picture\">" << text << "</div>";
    }
    os << "</section>\n";

    os << "<section id=\"chart\"><h2>Outcomes by value</h2>\n"
          "<p class=\"controls\"><label>value <select id=\"chart-value\"></select></label> "
          "<label>bins <input id=\"chart-bins\" type=\"number\" min=\"1\" max=\"100\" value=\"5\"></label> "
          "<span id=\"chart-note\"></span></p>\n"
          "<div id=\"chart-plot\"></div>\n<table id=\"chart-table\" class=\"counts\"></table></section>\n";

    os << "<section id=\"episodes\"><h2>Episodes</h2>\n"
          "<p class=\"controls\"><label>outcome <select id=\"list-outcome\"></select></label> "
          "<span id=\"list-count\"></span></p>\n"
          "<div class=\"scroll\"><table id=\"list\" class=\"list\"><thead></thead><tbody></tbody></table></div>\n"
          "<p><button id=\"list-more\" type=\"button\">show more</button></p></section>\n";

    os << "<section id=\"replay\"><h2>Replay</h2>\n<p id=\"replay-title\"></p>\n"
          "<svg id=\"replay-field\" xmlns=\"http://www.w3.org/2000/svg\"></svg>\n"
          "<p class=\"controls\"><button id=\"replay-back\" type=\"button\" title=\"one cycle back\">&#9664; "
          "step</button> "
          "<button id=\"replay-play\" type=\"button\">&#9654; play</button> "
          "<button id=\"replay-fwd\" type=\"button\" title=\"one cycle on\">step &#9654;</button> "
          "<label>speed <select id=\"replay-speed\"></select></label> "
          "<input id=\"replay-slider\" type=\"range\" min=\"0\" max=\"0\" value=\"0\"> "
          "<span id=\"replay-cycle\"></span></p></section>\n";

    // The data and the script come last, so the elements with ids above and the JSON itself are
    // already in the document when the browser runs the script.
    os << "<script type=\"application/json\" id=\"vesk-data\">" << data << "</script>\n"
       << "<script>\n\n"
       << EPISODE_PAGE_SCRIPT << "</script>\n</body>\n</html>\n";
}

bool
writeEpisodePageFile( const std::string & path, const EpisodePageContent & content, std::string * error )
{
    return internal::writeWholeFile(
        path, [&]( std::ostream & os ) { writeEpisodePage( os, content ); }, error );
}

bool
writeEpisodePageFile( const std::string & path,
                      const std::string & title,
                      const ResultsInfo & info,
                      const std::vector< EpisodeRecord > & records,
                      const std::vector< TrajectoryData > & trajectories,
                      std::string * error )
{
    // Declaring the labels from info before any record is added fixes their order and thus their
    // colours. A label found only in the records is appended after them as addEpisodes() meets it.
    EpisodeSummary summary;
    for ( const std::string & label : info.outcomes ) summary.declare( label );
    EpisodePicture picture;
    addEpisodes( records, trajectories, summary, picture );
    std::set< int > runs;
    for ( const EpisodeRecord & r : records )
    {
        // Run 0 is not counted as a run of its own, so records that all carry 0 leave the set
        // empty.
        if ( r.run != 0 ) runs.insert( r.run );
    }
    // The content only points to the summary and picture of this function and to the caller's
    // vectors, so the page must be written before returning.
    EpisodePageContent content;
    content.title = ( ! title.empty() ? title : ! info.drill.empty() ? info.drill : std::string( "episodes" ) );
    content.summary = &summary;
    content.records = &records;
    content.trajectories = &trajectories;
    content.picture = &picture;
    // The larger count wins: records from runs 1 and 3 with four runs in info give 4, so runs that
    // left no record still count.
    content.runs = static_cast< int >( std::max( runs.size(), info.runs.size() ) );
    return writeEpisodePageFile( path, content, error );
}

} // namespace vesk
