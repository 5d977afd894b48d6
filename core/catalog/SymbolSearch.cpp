/*
 * Offers icon symbol names for a typed text, from a fixed table that gives each keyword two or
 * three symbols. The first use of tables() turns the rows into a lookup and two sorted lists,
 * which later calls only read. search() runs passes from the closest kind of match to the loosest:
 * the whole keyword, keywords that begin with the query, its single words, keywords that contain
 * it, then symbol names that contain it. A symbol keeps the place where it was first found and the
 * limit cuts the end, so the order of the passes is the ranking.
 */
#include "core/catalog/SymbolSearch.h"

#include "core/catalog/NameRules.h"
#include "core/catalog/UnicodeText.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace vorlune::SymbolSearch {

namespace {

// Holds bare pointers to string literals, so the whole table can be constexpr and costs no work at
// startup; tables() makes the QString copies once, when they are first needed. A row with a fourth
// symbol does not compile. To allow more, widen the array: the loop in tables() runs over its full
// length and needs no change.
struct Row {
    // search() compares this with the result of NameRules::comparisonForm() by exact,
    // case-sensitive tests, so a keyword has to be written in the form which that function gives.
    // A keyword in any other form could not be met by a whole match. It may hold a space, as "real
    // estate" does.
    const char16_t *keyword;
    // The order matters: it is the order in which search() offers the symbols of this keyword. A
    // row that lists two leaves the last slot null, because aggregate initialisation fills the
    // rest with null pointers: "house" has "house", "house.fill" and null.
    std::array<const char16_t *, 3> symbols;
};

// Keyword, then its symbols in the order they are offered. The symbol names are
// stored in "desktops.json" when a user picks one, so they must never change.
constexpr Row rows[] = {
    {u"home", {u"house", u"house.fill", u"house.circle"}},
    {u"house", {u"house", u"house.fill"}},
    {u"work", {u"briefcase", u"briefcase.fill", u"building.2"}},
    {u"office", {u"building.2", u"building.2.fill", u"briefcase"}},
    {u"job", {u"briefcase", u"person", u"doc.text.magnifyingglass"}},
    {u"code", {u"chevron.left.forwardslash.chevron.right", u"terminal", u"curlybraces"}},
    {u"coding", {u"curlybraces", u"chevron.left.forwardslash.chevron.right", u"keyboard"}},
    {u"dev", {u"hammer", u"wrench.and.screwdriver", u"curlybraces.square"}},
    {u"developer", {u"laptopcomputer", u"hammer.fill", u"person.crop.square"}},
    {u"terminal", {u"terminal", u"terminal.fill"}},
    {u"shell", {u"terminal.fill", u"chevron.left.forwardslash.chevron.right", u"command"}},
    {u"programming", {u"curlybraces", u"function"}},
    {u"xcode", {u"hammer", u"swift", u"wrench.adjustable"}},
    {u"build", {u"hammer", u"hammer.fill", u"building.columns"}},
    {u"debug", {u"ant", u"ant.circle"}},
    {u"bug", {u"ant.circle", u"ladybug.fill", u"ant"}},
    {u"test", {u"checkmark", u"testtube.2", u"checkmark.seal"}},
    {u"server", {u"server.rack", u"externaldrive.connected.to.line.below", u"cpu"}},
    {u"database", {u"cylinder.split.1x2", u"cylinder", u"tablecells"}},
    {u"cloud", {u"cloud", u"cloud.rain", u"icloud"}},
    {u"network", {u"network", u"point.3.connected.trianglepath.dotted", u"antenna.radiowaves.left.and.right"}},
    {u"web", {u"globe", u"network", u"link"}},
    {u"browser", {u"safari", u"globe"}},
    {u"internet", {u"globe.americas", u"wifi", u"network"}},
    {u"safari", {u"safari", u"safari.fill"}},
    {u"mail", {u"envelope", u"envelope.fill", u"tray"}},
    {u"email", {u"envelope", u"envelope.fill", u"paperplane"}},
    {u"inbox", {u"tray", u"tray.fill", u"tray.full"}},
    {u"message", {u"message", u"message.fill", u"bubble.left"}},
    {u"chat", {u"bubble.left.and.bubble.right", u"bubble.left.and.bubble.right.fill"}},
    {u"slack", {u"number", u"bubble.left.and.bubble.right", u"text.bubble"}},
    {u"meeting", {u"person.2", u"person", u"video.fill"}},
    {u"meetings", {u"person", u"calendar.badge.clock", u"person.2.wave.2"}},
    {u"call", {u"phone", u"phone.fill"}},
    {u"zoom", {u"video", u"video.fill"}},
    {u"video", {u"video", u"video.fill", u"play.rectangle"}},
    {u"camera", {u"camera", u"camera.macro"}},
    {u"photo", {u"photo", u"photo.stack", u"camera"}},
    {u"photos", {u"photo.on.rectangle", u"photo.stack"}},
    {u"picture", {u"photo.artframe", u"photo", u"rectangle.on.rectangle"}},
    {u"music", {u"music.note", u"music.note.list", u"headphones"}},
    {u"spotify", {u"dot.radiowaves.right", u"music.quarternote.3"}},
    {u"song", {u"music.quarternote.3", u"music.note", u"music.mic"}},
    {u"audio", {u"waveform", u"speaker.wave.2"}},
    {u"podcast", {u"mic", u"mic.fill", u"antenna.radiowaves.left.and.right"}},
    {u"sound", {u"speaker.wave.2", u"speaker.wave.3.fill", u"waveform"}},
    {u"headphones", {u"headphones", u"headphones.circle", u"airpods"}},
    {u"movie", {u"film", u"film.stack"}},
    {u"film", {u"film", u"film.stack"}},
    {u"tv", {u"tv", u"tv.fill"}},
    {u"stream", {u"dot.radiowaves.left.and.right", u"play.tv", u"antenna.radiowaves.left.and.right"}},
    {u"game", {u"gamecontroller", u"gamecontroller.fill", u"dice"}},
    {u"gaming", {u"gamecontroller.fill", u"arcade.stick", u"gamecontroller"}},
    {u"play", {u"play.tv", u"play.fill", u"play.circle"}},
    {u"design", {u"paintbrush", u"paintbrush.pointed", u"paintpalette"}},
    {u"art", {u"paintpalette", u"paintpalette.fill", u"photo.artframe"}},
    {u"draw", {u"pencil", u"scribble", u"pencil.and.outline"}},
    {u"figma", {u"paintpalette.fill", u"square.on.square.dashed", u"pencil.and.ruler"}},
    {u"sketch", {u"pencil.and.ruler", u"scribble.variable", u"pencil"}},
    {u"ui", {u"rectangle.stack", u"uiwindow.split.2x1", u"square.grid.3x3"}},
    {u"layout", {u"rectangle.grid.2x2", u"square.grid.2x2"}},
    {u"color", {u"paintpalette", u"eyedropper"}},
    {u"write", {u"square.and.pencil", u"pencil", u"pencil.line"}},
    {u"writing", {u"pencil.line", u"doc.richtext", u"square.and.pencil"}},
    {u"notes", {u"note.text", u"note"}},
    {u"note", {u"note", u"note.text"}},
    {u"docs", {u"doc.text", u"doc.on.doc", u"doc.richtext"}},
    {u"document", {u"doc.text", u"doc.on.doc", u"doc.richtext"}},
    {u"documents", {u"doc.on.doc", u"folder"}},
    {u"text", {u"text.alignleft", u"textformat", u"character.cursor.ibeam"}},
    {u"book", {u"book", u"book.fill", u"book.closed"}},
    {u"read", {u"book", u"eyeglasses", u"text.book.closed"}},
    {u"reading", {u"book.fill", u"books.vertical", u"eyeglasses"}},
    {u"library", {u"books.vertical", u"books.vertical.fill", u"building.columns"}},
    {u"research", {u"magnifyingglass", u"doc.text.magnifyingglass", u"text.magnifyingglass"}},
    {u"search", {u"magnifyingglass", u"magnifyingglass.circle"}},
    {u"science", {u"atom", u"flask", u"testtube.2"}},
    {u"study", {u"graduationcap", u"book.closed", u"studentdesk"}},
    {u"school", {u"graduationcap", u"backpack", u"studentdesk"}},
    {u"learn", {u"graduationcap", u"lightbulb", u"book"}},
    {u"university", {u"building.columns", u"graduationcap"}},
    {u"finance", {u"dollarsign.circle", u"chart.line.uptrend.xyaxis", u"banknote"}},
    {u"money", {u"dollarsign.circle", u"banknote"}},
    {u"bank", {u"building.columns", u"banknote", u"creditcard"}},
    {u"budget", {u"chart.pie", u"dollarsign.circle", u"list.bullet.rectangle"}},
    {u"invoice", {u"doc.plaintext", u"doc.text", u"list.bullet.rectangle.portrait"}},
    {u"billing", {u"creditcard", u"doc.plaintext", u"dollarsign.circle"}},
    {u"shop", {u"bag", u"bag.fill", u"storefront"}},
    {u"shopping", {u"cart", u"bag"}},
    {u"store", {u"storefront", u"building", u"bag"}},
    {u"chart", {u"chart.bar", u"chart.pie", u"chart.line.uptrend.xyaxis"}},
    {u"analytics", {u"chart.xyaxis.line", u"chart.bar"}},
    {u"data", {u"cylinder.split.1x2", u"tablecells", u"chart.bar"}},
    {u"stats", {u"chart.bar", u"chart.line.uptrend.xyaxis", u"percent"}},
    {u"spreadsheet", {u"tablecells", u"tablecells.fill"}},
    {u"table", {u"tablecells", u"table.furniture"}},
    {u"calendar", {u"calendar", u"calendar.badge.clock"}},
    {u"schedule", {u"calendar.badge.clock", u"clock", u"calendar"}},
    {u"time", {u"clock", u"clock.fill", u"hourglass"}},
    {u"timer", {u"timer", u"stopwatch", u"hourglass"}},
    {u"clock", {u"clock", u"alarm", u"clock.fill"}},
    {u"todo", {u"checklist", u"checkmark.circle", u"list.bullet"}},
    {u"tasks", {u"checklist", u"list.bullet.clipboard", u"checkmark.square"}},
    {u"task", {u"checkmark.square", u"checklist", u"checkmark.circle"}},
    {u"list", {u"list.bullet", u"list.star"}},
    {u"plan", {u"list.bullet.rectangle", u"map", u"calendar"}},
    {u"planning", {u"calendar", u"list.bullet.rectangle", u"map"}},
    {u"project", {u"folder", u"hammer", u"square.stack.3d.up"}},
    {u"projects", {u"folder.fill", u"square.stack.3d.up", u"rectangle.stack"}},
    {u"folder", {u"folder", u"folder.fill"}},
    {u"files", {u"doc.on.doc", u"folder", u"externaldrive"}},
    {u"archive", {u"archivebox", u"archivebox.fill", u"shippingbox"}},
    {u"settings", {u"gearshape", u"gearshape.2", u"slider.horizontal.3"}},
    {u"config", {u"slider.horizontal.3", u"gearshape.2", u"wrench.and.screwdriver"}},
    {u"tools", {u"wrench.and.screwdriver", u"hammer", u"wrench.adjustable"}},
    {u"admin", {u"person", u"lock.shield", u"gearshape.2"}},
    {u"system", {u"gearshape.2", u"cpu", u"desktopcomputer"}},
    {u"computer", {u"desktopcomputer", u"laptopcomputer", u"pc"}},
    {u"mac", {u"desktopcomputer", u"laptopcomputer"}},
    {u"laptop", {u"laptopcomputer", u"laptopcomputer.and.iphone"}},
    {u"phone", {u"iphone", u"phone", u"phone.fill"}},
    {u"mobile", {u"iphone", u"ipad"}},
    {u"ipad", {u"ipad", u"ipad.landscape"}},
    {u"watch", {u"applewatch", u"applewatch.watchface", u"clock"}},
    {u"security", {u"lock.shield", u"lock"}},
    {u"lock", {u"lock", u"lock.fill"}},
    {u"password", {u"key", u"key.fill"}},
    {u"key", {u"key", u"key.fill"}},
    {u"vpn", {u"network", u"lock.shield", u"globe"}},
    {u"personal", {u"person", u"person.fill", u"heart"}},
    {u"me", {u"person.crop.circle", u"person.fill", u"face.smiling"}},
    {u"profile", {u"person.crop.circle", u"person", u"person.crop.square"}},
    {u"people", {u"person.2", u"person.3", u"person.3.fill"}},
    {u"team", {u"person.3", u"person.3.fill"}},
    {u"client", {u"person.crop.square", u"person", u"briefcase"}},
    {u"clients", {u"person", u"person.crop.square", u"person.3"}},
    {u"customer", {u"person.crop.square", u"person"}},
    {u"support", {u"lifepreserver", u"questionmark.bubble"}},
    {u"help", {u"questionmark.circle", u"lifepreserver", u"questionmark.bubble"}},
    {u"family", {u"person.3", u"figure.and.child.holdinghands", u"house.fill"}},
    {u"kids", {u"figure.and.child.holdinghands", u"teddybear", u"balloon"}},
    {u"health", {u"cross.case", u"heart.text.square", u"stethoscope"}},
    {u"fitness", {u"figure.run", u"dumbbell", u"figure.strengthtraining.traditional"}},
    {u"gym", {u"dumbbell", u"dumbbell.fill", u"figure.strengthtraining.traditional"}},
    {u"run", {u"figure.run", u"figure.walk", u"shoeprints.fill"}},
    {u"sport", {u"sportscourt", u"figure.run", u"soccerball"}},
    {u"sports", {u"soccerball", u"basketball"}},
    {u"food", {u"fork.knife", u"fork.knife.circle", u"takeoutbag.and.cup.and.straw"}},
    {u"cook", {u"frying.pan.fill", u"flame", u"oven"}},
    {u"cooking", {u"frying.pan.fill", u"oven", u"refrigerator"}},
    {u"recipe", {u"book.pages", u"list.bullet.clipboard", u"fork.knife"}},
    {u"coffee", {u"cup.and.saucer", u"cup.and.saucer.fill", u"mug"}},
    {u"travel", {u"airplane", u"suitcase.rolling", u"globe.europe.africa"}},
    {u"trip", {u"airplane", u"suitcase.rolling", u"map"}},
    {u"flight", {u"airplane.departure", u"airplane"}},
    {u"car", {u"car", u"car.fill", u"car.side"}},
    {u"map", {u"map", u"map.fill"}},
    {u"location", {u"location.north", u"location.north.circle", u"mappin"}},
    {u"weather", {u"cloud.sun", u"cloud.rain", u"thermometer.sun"}},
    {u"sun", {u"sun.max", u"sun.max.fill", u"sunrise"}},
    {u"moon", {u"moon.fill", u"moon.stars", u"moon.zzz"}},
    {u"night", {u"moon.stars", u"moon.zzz"}},
    {u"sleep", {u"bed.double", u"moon.zzz"}},
    {u"star", {u"star", u"star.fill"}},
    {u"favorite", {u"star.fill", u"heart.fill", u"bookmark.fill"}},
    {u"heart", {u"heart", u"heart.fill", u"heart.circle"}},
    {u"love", {u"heart.fill", u"heart.circle.fill"}},
    {u"idea", {u"lightbulb", u"lightbulb.2", u"sparkles"}},
    {u"ideas", {u"lightbulb.2", u"lightbulb", u"brain"}},
    {u"brain", {u"brain", u"brain.head.profile"}},
    {u"think", {u"brain.head.profile", u"bubble.left", u"lightbulb"}},
    {u"focus", {u"scope", u"target", u"eye"}},
    {u"deep", {u"water.waves", u"scope", u"arrow.down.to.line"}},
    {u"flow", {u"wind", u"water.waves"}},
    {u"zen", {u"leaf", u"circle.dotted", u"figure.mind.and.body"}},
    {u"nature", {u"leaf", u"leaf.fill", u"tree"}},
    {u"plant", {u"leaf", u"camera.macro"}},
    {u"garden", {u"leaf.fill", u"camera.macro", u"tree"}},
    {u"pet", {u"pawprint", u"pawprint.fill", u"dog"}},
    {u"dog", {u"dog", u"dog.fill", u"pawprint"}},
    {u"cat", {u"cat", u"cat.fill", u"pawprint.fill"}},
    {u"bird", {u"bird", u"bird.fill"}},
    {u"fish", {u"fish", u"fish.fill", u"water.waves"}},
    {u"space", {u"sparkles", u"moon.stars", u"globe.americas"}},
    {u"rocket", {u"paperplane", u"sparkles", u"arrow.up.circle"}},
    {u"launch", {u"arrow.up", u"paperplane", u"play.circle"}},
    {u"ship", {u"shippingbox", u"ferry"}},
    {u"package", {u"shippingbox", u"shippingbox.fill", u"archivebox"}},
    {u"delivery", {u"box.truck", u"shippingbox.fill"}},
    {u"print", {u"printer", u"printer.fill", u"doc.text"}},
    {u"scan", {u"doc.text", u"qrcode.viewfinder"}},
    {u"download", {u"arrow.down.to.line", u"icloud.and.arrow.down"}},
    {u"upload", {u"arrow.up.circle", u"arrow.up"}},
    {u"share", {u"link", u"person.2.wave.2"}},
    {u"link", {u"link", u"link.circle"}},
    {u"bookmark", {u"bookmark", u"bookmark.fill", u"book.closed"}},
    {u"tag", {u"tag", u"tag.fill", u"number"}},
    {u"flag", {u"flag", u"flag.fill", u"flag.checkered"}},
    {u"alert", {u"exclamationmark.triangle", u"bell.badge", u"exclamationmark.circle"}},
    {u"bell", {u"bell", u"bell.fill", u"bell.badge"}},
    {u"important", {u"exclamationmark.circle", u"star.fill"}},
    {u"warning", {u"exclamationmark.triangle", u"exclamationmark.2"}},
    {u"fire", {u"flame", u"flame.fill"}},
    {u"hot", {u"flame.fill", u"thermometer.sun", u"sun.max.fill"}},
    {u"cold", {u"snowflake", u"thermometer.snowflake"}},
    {u"power", {u"power", u"bolt", u"powerplug"}},
    {u"energy", {u"bolt", u"bolt.fill"}},
    {u"battery", {u"battery.100", u"battery.75"}},
    {u"light", {u"lightbulb", u"light.max", u"lamp.desk"}},
    {u"dark", {u"moon.fill", u"moon.stars", u"eye"}},
    {u"random", {u"shuffle", u"dice", u"questionmark.square"}},
    {u"dice", {u"dice", u"dice.fill", u"die.face.5"}},
    {u"misc", {u"ellipsis.circle", u"square.grid.2x2", u"tray"}},
    {u"other", {u"ellipsis", u"ellipsis.circle", u"questionmark"}},
    {u"stuff", {u"shippingbox", u"tray.full", u"archivebox"}},
    {u"temp", {u"trash", u"clock.arrow.circlepath", u"hourglass"}},
    {u"trash", {u"trash", u"trash.fill", u"xmark"}},
    {u"scratch", {u"scribble", u"trash", u"note"}},
    {u"sandbox", {u"square.dashed", u"cube.transparent", u"shippingbox"}},
    {u"experiment", {u"flask", u"testtube.2", u"atom"}},
    {u"lab", {u"flask", u"flask.fill", u"testtube.2"}},
    {u"ai", {u"sparkles", u"brain", u"wand.and.stars"}},
    {u"robot", {u"cpu", u"gearshape.2", u"brain"}},
    {u"chip", {u"cpu", u"cpu.fill", u"memorychip"}},
    {u"hardware", {u"cpu", u"memorychip", u"desktopcomputer"}},
    {u"wifi", {u"wifi", u"wifi.circle", u"antenna.radiowaves.left.and.right"}},
    {u"bluetooth", {u"dot.radiowaves.left.and.right", u"airpods", u"headphones"}},
    {u"radio", {u"radio", u"antenna.radiowaves.left.and.right", u"dot.radiowaves.right"}},
    {u"news", {u"newspaper", u"newspaper.fill", u"doc.richtext"}},
    {u"social", {u"person.3", u"bubble.left.and.bubble.right", u"heart.text.square"}},
    {u"twitter", {u"bird", u"bubble.left", u"at"}},
    {u"x", {u"xmark", u"at", u"bubble.left"}},
    {u"youtube", {u"play.rectangle", u"play.fill", u"play.tv"}},
    {u"instagram", {u"camera", u"camera.macro", u"photo.on.rectangle"}},
    {u"reddit", {u"bubble.left.and.bubble.right", u"arrow.up.circle", u"text.bubble"}},
    {u"email2", {u"envelope.open", u"envelope.badge"}},
    {u"vacation", {u"sun.horizon", u"beach.umbrella", u"airplane"}},
    {u"beach", {u"beach.umbrella", u"water.waves", u"sun.horizon"}},
    {u"mountain", {u"mountain.2", u"mountain.2.fill", u"triangle"}},
    {u"hike", {u"mountain.2", u"figure.walk", u"map"}},
    {u"bike", {u"bicycle", u"bicycle.circle", u"figure.run"}},
    {u"car2", {u"car.2", u"car.fill"}},
    {u"train", {u"tram", u"tram.fill", u"train.side.front.car"}},
    {u"bus", {u"bus", u"bus.fill", u"bus.doubledecker"}},
    {u"walk", {u"figure.walk", u"figure.run", u"shoeprints.fill"}},
    {u"yoga", {u"figure.mind.and.body", u"leaf", u"heart"}},
    {u"meditate", {u"figure.mind.and.body", u"leaf", u"circle.dotted"}},
    {u"medical", {u"cross.case", u"stethoscope", u"pills"}},
    {u"doctor", {u"stethoscope", u"cross", u"heart.text.square"}},
    {u"pill", {u"pills", u"pills.fill", u"capsule"}},
    {u"hospital", {u"cross", u"cross.case", u"building"}},
    {u"legal", {u"scalemass", u"doc.text", u"building.columns"}},
    {u"law", {u"scalemass", u"scalemass.fill", u"books.vertical"}},
    {u"contract", {u"signature", u"doc.text", u"pencil.and.outline"}},
    {u"sign", {u"signature", u"pencil", u"hand.raised"}},
    {u"tax", {u"percent", u"doc.plaintext", u"building.columns"}},
    {u"percent", {u"percent", u"percent.circle"}},
    {u"sale", {u"tag", u"tag.fill", u"percent"}},
    {u"marketing", {u"megaphone", u"megaphone.fill", u"chart.line.uptrend.xyaxis"}},
    {u"ads", {u"megaphone", u"rectangle.stack", u"eye"}},
    {u"campaign", {u"megaphone.fill", u"flag", u"target"}},
    {u"target", {u"target", u"scope", u"circle"}},
    {u"goal", {u"flag.checkered", u"target", u"trophy"}},
    {u"trophy", {u"trophy", u"trophy.fill", u"medal"}},
    {u"win", {u"trophy.fill", u"crown", u"hands.sparkles"}},
    {u"crown", {u"crown", u"crown.fill", u"star"}},
    {u"gift", {u"gift", u"gift.fill", u"shippingbox"}},
    {u"party", {u"party.popper", u"balloon", u"sparkles"}},
    {u"birthday", {u"birthday.cake", u"gift", u"party.popper"}},
    {u"holiday", {u"gift", u"snowflake", u"sun.horizon"}},
    {u"christmas", {u"gift.fill", u"snowflake", u"star.fill"}},
    {u"record", {u"record.circle", u"record.circle.fill", u"mic.circle"}},
    {u"recording", {u"waveform", u"record.circle", u"mic.fill"}},
    {u"mic", {u"mic", u"mic.fill", u"mic.circle"}},
    {u"voice", {u"waveform", u"mic", u"person.wave.2"}},
    {u"speak", {u"mouth", u"speaker.wave.2", u"bubble.left"}},
    {u"edit", {u"pencil", u"square.and.pencil", u"scissors"}},
    {u"editing", {u"slider.horizontal.below.rectangle", u"scissors", u"film"}},
    {u"cut", {u"scissors", u"scissors.circle"}},
    {u"publish", {u"paperplane", u"arrow.up.doc", u"globe"}},
    {u"blog", {u"doc.richtext", u"text.bubble", u"pencil.line"}},
    {u"journal", {u"book.closed", u"book.closed.fill", u"pencil.line"}},
    {u"diary", {u"book.closed.fill", u"lock.doc", u"heart.text.square"}},
    {u"wiki", {u"books.vertical", u"text.book.closed", u"info.circle"}},
    {u"knowledge", {u"books.vertical.fill", u"brain", u"graduationcap"}},
    {u"inspiration", {u"sparkles", u"lightbulb.max", u"wand.and.stars"}},
    {u"magic", {u"wand.and.stars", u"wand.and.rays", u"sparkles"}},
    {u"sparkle", {u"sparkle", u"sparkles"}},
    {u"puzzle", {u"puzzlepiece", u"puzzlepiece.fill", u"puzzlepiece.extension"}},
    {u"extension", {u"puzzlepiece.extension", u"puzzlepiece.extension.fill", u"puzzlepiece"}},
    {u"plugin", {u"powerplug", u"puzzlepiece.extension", u"app.badge.checkmark"}},
    {u"api", {u"point.3.connected.trianglepath.dotted", u"curlybraces", u"link"}},
    {u"sync", {u"arrow.triangle.2.circlepath", u"arrow.clockwise", u"icloud"}},
    {u"backup", {u"externaldrive.badge.timemachine", u"clock.arrow.circlepath", u"externaldrive"}},
    {u"disk", {u"externaldrive", u"internaldrive", u"opticaldiscdrive"}},
    {u"drive", {u"externaldrive.fill", u"internaldrive", u"folder"}},
    {u"usb", {u"cable.connector", u"externaldrive.connected.to.line.below"}},
    {u"monitor", {u"display", u"display.2", u"chart.xyaxis.line"}},
    {u"display", {u"display", u"display.2", u"rectangle.on.rectangle"}},
    {u"screen", {u"display", u"rectangle.inset.filled", u"macwindow"}},
    {u"window", {u"macwindow", u"uiwindow.split.2x1", u"rectangle.split.2x1"}},
    {u"desktop", {u"menubar.dock.rectangle", u"desktopcomputer", u"macwindow"}},
    {u"dock", {u"dock.rectangle", u"menubar.dock.rectangle", u"dock.arrow.up.rectangle"}},
    {u"grid", {u"square.grid.2x2", u"square.grid.3x3", u"circle.grid.3x3"}},
    {u"layers", {u"square.3.layers.3d", u"square.2.layers.3d", u"square.stack.3d.up"}},
    {u"stack", {u"square.stack", u"square.stack.fill", u"square.stack.3d.up"}},
    {u"box", {u"shippingbox", u"cube.box", u"archivebox"}},
    {u"cube", {u"cube", u"cube.fill", u"cube.transparent"}},
    {u"circle", {u"circle", u"circle.fill", u"circle.dashed"}},
    {u"square", {u"square", u"square.fill", u"square.dashed"}},
    {u"triangle", {u"triangle", u"triangle.fill", u"exclamationmark.triangle"}},
    {u"diamond", {u"diamond", u"diamond.fill", u"suit.diamond"}},
    {u"hexagon", {u"hexagon", u"hexagon.fill", u"seal"}},
    {u"one", {u"1.circle", u"1.circle.fill", u"1.square"}},
    {u"two", {u"2.circle", u"2.circle.fill", u"2.square"}},
    {u"three", {u"3.circle", u"3.circle.fill", u"3.square"}},
    {u"four", {u"4.circle", u"4.circle.fill", u"4.square"}},
    {u"five", {u"5.circle", u"5.circle.fill", u"5.square"}},
    {u"six", {u"6.circle", u"6.circle.fill", u"6.square"}},
    {u"seven", {u"7.circle", u"7.circle.fill", u"7.square"}},
    {u"eight", {u"8.circle", u"8.circle.fill", u"8.square"}},
    {u"nine", {u"9.circle", u"9.circle.fill", u"9.square"}},
    {u"ten", {u"10.circle", u"10.circle.fill"}},
    {u"a", {u"a.circle", u"a.square", u"a.circle.fill"}},
    {u"b", {u"b.circle", u"b.square", u"b.circle.fill"}},
    {u"c", {u"c.circle", u"c.square", u"c.circle.fill"}},
    {u"d", {u"d.circle", u"d.square"}},
    {u"check", {u"checkmark", u"checkmark.circle", u"checkmark.circle.fill"}},
    {u"done", {u"checkmark.circle.fill", u"checkmark.seal.fill", u"hand.thumbsup"}},
    {u"question", {u"questionmark", u"questionmark.circle", u"questionmark.square"}},
    {u"info", {u"info.circle", u"info.circle.fill", u"info"}},
    {u"plus", {u"plus", u"plus.circle", u"plus.square"}},
    {u"minus", {u"minus", u"minus.circle", u"minus.square"}},
    {u"arrow", {u"arrow.right", u"arrow.left", u"arrow.up"}},
    {u"refresh", {u"arrow.clockwise", u"arrow.counterclockwise", u"arrow.triangle.2.circlepath"}},
    {u"history", {u"clock.arrow.circlepath", u"clock", u"calendar"}},
    {u"old", {u"clock.arrow.circlepath", u"archivebox", u"hourglass"}},
    {u"new", {u"plus.circle", u"sparkles", u"star"}},
    {u"beta", {u"testtube.2", u"flask", u"ant"}},
    {u"release", {u"shippingbox", u"tag", u"paperplane"}},
    {u"deploy", {u"shippingbox", u"arrow.up.circle", u"server.rack"}},
    {u"ops", {u"gearshape.2", u"server.rack", u"wrench.and.screwdriver"}},
    {u"monitoring", {u"waveform.path.ecg", u"chart.xyaxis.line", u"eye"}},
    {u"logs", {u"list.bullet.rectangle", u"doc.text", u"text.alignleft"}},
    {u"eye", {u"eye", u"eye.fill", u"eye.circle"}},
    {u"watchlist", {u"eye", u"list.star", u"binoculars"}},
    {u"review", {u"text.magnifyingglass", u"eye", u"checkmark.bubble"}},
    {u"qa", {u"checkmark.seal", u"ant", u"questionmark.bubble"}},
    {u"ticket", {u"ticket", u"ticket.fill", u"tag"}},
    {u"issue", {u"exclamationmark.circle", u"ant", u"smallcircle.filled.circle"}},
    {u"github", {u"arrow.triangle.branch", u"chevron.left.forwardslash.chevron.right", u"person.crop.circle"}},
    {u"git", {u"arrow.triangle.branch", u"arrow.triangle.merge", u"arrow.triangle.pull"}},
    {u"branch", {u"arrow.triangle.branch", u"arrow.branch"}},
    {u"merge", {u"arrow.triangle.merge", u"arrow.merge"}},
    {u"pr", {u"arrow.triangle.pull", u"arrow.triangle.merge", u"checkmark.bubble"}},
    {u"python", {u"chevron.left.forwardslash.chevron.right", u"terminal", u"curlybraces"}},
    {u"swift", {u"swift", u"bird", u"chevron.left.forwardslash.chevron.right"}},
    {u"js", {u"curlybraces", u"chevron.left.forwardslash.chevron.right", u"globe"}},
    {u"rust", {u"gearshape", u"wrench.adjustable", u"hammer"}},
    {u"docker", {u"shippingbox", u"cube.box", u"ferry"}},
    {u"kubernetes", {u"helm", u"circle.hexagongrid", u"shippingbox"}},
    {u"aws", {u"cloud", u"server.rack", u"icloud"}},
    {u"linux", {u"terminal", u"pc", u"server.rack"}},
    {u"windows", {u"pc", u"squareshape.split.2x2", u"macwindow"}},
    {u"vm", {u"rectangle.on.rectangle", u"square.on.square", u"desktopcomputer"}},
    {u"remote", {u"antenna.radiowaves.left.and.right", u"network", u"display"}},
    {u"ssh", {u"terminal", u"lock.shield", u"key"}},
    {u"vscode", {u"chevron.left.forwardslash.chevron.right", u"curlybraces.square", u"hammer"}},
    {u"cursor", {u"cursorarrow", u"cursorarrow.rays", u"character.cursor.ibeam"}},
    {u"vim", {u"keyboard", u"terminal", u"command"}},
    {u"emacs", {u"keyboard", u"command", u"terminal.fill"}},
    {u"notion", {u"doc.text", u"square.text.square", u"note.text"}},
    {u"obsidian", {u"diamond.fill", u"circle.hexagongrid", u"brain"}},
    {u"figma2", {u"paintpalette", u"pencil.and.ruler"}},
    {u"adobe", {u"paintbrush.pointed", u"photo.artframe", u"a.square.fill"}},
    {u"photoshop", {u"photo", u"paintbrush", u"wand.and.rays"}},
    {u"illustrator", {u"pencil.tip.crop.circle", u"paintbrush.pointed", u"scribble.variable"}},
    {u"premiere", {u"film", u"film.stack", u"scissors"}},
    {u"logic", {u"waveform", u"music.note.list", u"pianokeys"}},
    {u"ableton", {u"slider.vertical.3", u"waveform.path", u"music.quarternote.3"}},
    {u"final", {u"film.stack", u"flag.checkered", u"checkmark.seal"}},
    {u"excel", {u"tablecells", u"chart.bar", u"x.square"}},
    {u"word", {u"doc.richtext", u"textformat", u"w.square"}},
    {u"powerpoint", {u"rectangle.on.rectangle.angled", u"chart.pie", u"p.square"}},
    {u"keynote", {u"rectangle.on.rectangle.angled", u"play.rectangle.on.rectangle", u"mic"}},
    {u"pages", {u"doc.richtext", u"doc.text.image", u"book.pages"}},
    {u"numbers", {u"number", u"tablecells", u"chart.bar.doc.horizontal"}},
    {u"presentation", {u"rectangle.on.rectangle.angled", u"person.wave.2", u"play.rectangle.on.rectangle"}},
    {u"slides", {u"rectangle.stack", u"rectangle.on.rectangle.angled", u"photo.stack"}},
    {u"teams", {u"person.3.fill", u"video.bubble.left", u"bubble.left.and.bubble.right.fill"}},
    {u"discord", {u"gamecontroller", u"headphones", u"bubble.left.and.bubble.right"}},
    {u"whatsapp", {u"phone.bubble.left", u"message.fill", u"bubble.left"}},
    {u"telegram", {u"paperplane.fill", u"paperplane.circle", u"bubble.left"}},
    {u"signal", {u"antenna.radiowaves.left.and.right", u"bubble.left.fill", u"lock.fill"}},
    {u"crypto", {u"bitcoinsign.circle", u"lock.shield", u"cube.transparent"}},
    {u"bitcoin", {u"bitcoinsign.circle", u"bitcoinsign.circle.fill", u"bitcoinsign"}},
    {u"stocks", {u"chart.line.uptrend.xyaxis", u"chart.bar", u"dollarsign.circle"}},
    {u"trading", {u"chart.line.uptrend.xyaxis.circle", u"arrow.up.arrow.down", u"chart.bar"}},
    {u"real estate", {u"house.fill", u"building.2", u"key"}},
    {u"rent", {u"key.fill", u"building", u"calendar"}},
    {u"kitchen", {u"fork.knife", u"refrigerator", u"oven"}},
    {u"bath", {u"bathtub", u"bathtub.fill", u"shower"}},
    {u"bed", {u"bed.double", u"bed.double.fill", u"sofa"}},
    {u"living", {u"sofa", u"sofa.fill", u"lamp.floor"}},
    {u"office2", {u"chair.lounge", u"desktopcomputer", u"lamp.desk"}},
    {u"clean", {u"sparkles", u"bubbles.and.sparkles", u"trash"}},
    {u"laundry", {u"washer", u"washer.fill", u"tshirt"}},
    {u"clothes", {u"tshirt", u"tshirt.fill", u"hanger"}},
    {u"fashion", {u"hanger", u"tshirt", u"eyeglasses"}},
    {u"baby", {u"stroller", u"figure.and.child.holdinghands", u"teddybear"}},
    {u"wedding", {u"heart.circle", u"gift", u"sparkles"}},
    {u"church", {u"building.columns", u"bell", u"hands.sparkles"}},
    {u"faith", {u"hands.sparkles", u"heart", u"sparkle"}},
    {u"volunteer", {u"hand.raised", u"hands.and.sparkles", u"heart.circle"}},
    {u"charity", {u"heart.circle.fill", u"hand.raised.fill", u"gift"}},
    {u"chess", {u"crown", u"checkerboard.rectangle", u"brain"}},
    {u"board", {u"checkerboard.rectangle", u"square.grid.3x3.fill", u"dice"}},
    {u"cards", {u"suit.club", u"suit.spade", u"rectangle.portrait.on.rectangle.portrait"}},
    {u"poker", {u"suit.spade.fill", u"suit.club.fill", u"suit.heart.fill"}},
    {u"hobby", {u"puzzlepiece", u"paintbrush", u"camera"}},
    {u"guitar", {u"guitars", u"guitars.fill", u"music.note"}},
    {u"piano", {u"pianokeys", u"pianokeys.inverse", u"music.note"}},
    {u"drum", {u"music.quarternote.3", u"metronome", u"waveform"}},
    {u"band", {u"music.mic", u"person.3", u"guitars"}},
    {u"concert", {u"music.mic", u"ticket", u"music.note.list"}},
    {u"theater", {u"theatermasks", u"theatermasks.fill", u"ticket.fill"}},
    {u"comedy", {u"theatermasks", u"face.smiling", u"mouth"}},
    {u"smile", {u"face.smiling", u"face.smiling.inverse", u"hand.thumbsup"}},
    {u"fun", {u"party.popper", u"face.smiling", u"balloon"}},
    {u"relax", {u"sofa", u"cup.and.saucer", u"leaf"}},
    {u"break", {u"cup.and.saucer.fill", u"pause.circle", u"mug.fill"}},
    {u"pause", {u"pause", u"pause.fill", u"pause.circle"}},
    {u"stop", {u"stop", u"stop.circle", u"xmark.octagon"}},
    {u"go", {u"play.fill", u"arrow.right.circle.fill", u"flag.fill"}},
    {u"fast", {u"hare", u"hare.fill", u"forward.fill"}},
    {u"slow", {u"tortoise", u"tortoise.fill", u"backward.fill"}},
    {u"urgent", {u"exclamationmark.2", u"bolt.fill", u"alarm"}},
    {u"later", {u"clock.badge", u"calendar.badge.clock", u"hourglass"}},
    {u"waiting", {u"hourglass", u"hourglass.circle", u"clock"}},
    {u"inbox2", {u"tray.and.arrow.down", u"tray.full.fill"}},
    {u"outbox", {u"tray.and.arrow.up", u"tray.and.arrow.up.fill", u"paperplane"}},
    {u"sent", {u"paperplane", u"paperplane.fill", u"checkmark.circle"}},
    {u"draft", {u"doc.badge.ellipsis", u"pencil.line", u"square.and.pencil"}},
    {u"template", {u"doc.on.clipboard", u"square.on.square.dashed", u"rectangle.dashed"}},
    {u"form", {u"list.bullet.rectangle.portrait", u"checklist", u"pencil.line"}},
    {u"survey", {u"chart.bar.doc.horizontal", u"list.bullet.clipboard", u"checkmark.square"}},
    {u"vote", {u"checkmark.square.fill", u"hand.raised", u"hand.thumbsup"}},
    {u"hand", {u"hand.raised", u"hand.wave", u"hand.point.up"}},
    {u"thumbs", {u"hand.thumbsup", u"hand.thumbsup.fill", u"hand.thumbsdown"}},
    {u"wave", {u"hand.wave", u"water.waves", u"waveform"}},
    {u"water", {u"drop", u"drop.fill", u"water.waves"}},
    {u"drink", {u"cup.and.saucer", u"wineglass", u"waterbottle"}},
    {u"wine", {u"wineglass", u"wineglass.fill", u"party.popper"}},
    {u"beer", {u"mug", u"mug.fill", u"wineglass"}},
    {u"pizza", {u"fork.knife", u"takeoutbag.and.cup.and.straw", u"flame"}},
    {u"restaurant", {u"fork.knife.circle", u"fork.knife", u"menucard"}},
    {u"menu", {u"menucard", u"list.bullet", u"line.3.horizontal"}},
    {u"cart", {u"cart", u"cart.fill", u"cart.badge.plus"}},
    {u"amazon", {u"shippingbox", u"cart", u"box.truck"}},
    {u"ebay", {u"tag", u"cart", u"hammer"}},
    {u"etsy", {u"bag", u"paintbrush.pointed", u"scissors"}},
    {u"craft", {u"scissors", u"paintbrush", u"hammer"}},
    {u"sew", {u"scissors", u"tshirt", u"hanger"}},
    {u"pin", {u"pin", u"pin.fill", u"mappin"}},
    {u"compass", {u"safari", u"location.north", u"location.north.circle"}},
    {u"globe", {u"globe", u"globe.americas", u"globe.europe.africa"}},
    {u"world", {u"globe.americas.fill", u"globe", u"globe.asia.australia"}},
    {u"language", {u"character.bubble", u"globe", u"textformat"}},
    {u"translate", {u"character.bubble", u"textformat.abc", u"globe"}},
    {u"spanish", {u"character.bubble", u"globe.europe.africa", u"text.bubble"}},
    {u"french", {u"character.bubble.fill", u"globe.europe.africa", u"textformat"}},
    {u"german", {u"character.textbox", u"globe.europe.africa", u"text.book.closed"}},
    {u"japanese", {u"character.ja", u"globe.asia.australia", u"textformat.alt"}},
    {u"chinese", {u"character.zh", u"globe.asia.australia", u"character.bubble"}},
    {u"asia", {u"globe.asia.australia", u"globe.asia.australia.fill", u"map"}},
    {u"europe", {u"globe.europe.africa", u"globe.europe.africa.fill", u"building.columns"}},
    {u"america", {u"globe.americas", u"globe.americas.fill", u"flag"}},
    {u"africa", {u"globe.europe.africa.fill", u"sun.horizon", u"leaf"}},
    {u"australia", {u"globe.asia.australia.fill", u"sun.max", u"water.waves"}},
};

// The rows in the shapes that search() needs: a hash for whole keywords, and sorted lists for the
// passes that must look at each entry in a fixed order. The keywords in the hash and in the list
// are the same ones, and a change to how one is filled must be made to the other too.
struct Tables {
    // The symbols of each keyword in the order of its row, with the null slots left out. A QHash
    // has no dependable order of its own, so walk sortedKeywords and look up here whenever the
    // order of the results counts.
    QHash<QString, QStringList> keywords;
    // Plain code-point order, so "car2" comes before "cards".
    QStringList sortedKeywords;
    // Holds a symbol name once, however many keywords offer it: "banknote" stands under "finance",
    // "money" and "bank" but has a single entry here. The last pass of search() walks this list,
    // so its order decides the order of the symbols which that pass adds.
    QStringList sortedSymbols;
};

// The single way to reach the tables. They are built on the first call and shared by all later
// ones, and the reference stays valid until the statics are destroyed at program exit. Callers get
// it as const, since a change would show up in each later search.
const Tables &tables()
{
    // C++ runs the initialiser of a local static once, and other threads that arrive meanwhile
    // wait for it to finish, so no lock is needed here. Building inside a lambda that is called at
    // once lets the finished object be const although it is filled step by step.
    static const Tables built = [] {
        Tables t;
        // Needed only while building: it gathers the names from all rows and drops repeats before
        // they go into the sorted list. The lists kept for each keyword do not lose anything by
        // this, so two keywords can offer the same symbol.
        QSet<QString> symbols;
        for (const Row &row : rows) {
            QStringList list;
            for (const char16_t *symbol : row.symbols) {
                // Skips the empty slot of a row with two symbols. Without the test, fromUtf16()
                // would turn the null pointer into a null string, and an empty name would be
                // offered as a symbol and counted by symbolCount().
                if (symbol) {
                    list.append(QString::fromUtf16(symbol));
                    // Takes the string just appended, so the list and the set share its data
                    // instead of converting the literal twice. Inserting a name that an earlier
                    // row has brought in leaves the set as it is.
                    symbols.insert(list.back());
                }
            }
            const QString keyword = QString::fromUtf16(row.keyword);
            // Keywords must be distinct. A second row with the same keyword would replace the
            // symbols of the first one here, while the list below would hold the keyword twice.
            // Entries such as "car2" and "email2" are keys of their own and do not add to the
            // lists of "car" and "email".
            t.keywords.insert(keyword, list);
            t.sortedKeywords.append(keyword);
        }
        // After this the place of a row in the table has no effect on the ranking between
        // keywords. For the query "ca", "calendar" is taken before "call", although the row of
        // "call" is written earlier. Only the order of the symbols within one row still counts.
        std::sort(t.sortedKeywords.begin(), t.sortedKeywords.end());
        // The order of a QSet is arbitrary and can differ from one run of the program to the next,
        // because Qt seeds its hashes at random. The sort that follows is what makes the same
        // query give the same order of symbols each time.
        t.sortedSymbols = QStringList(symbols.cbegin(), symbols.cend());
        std::sort(t.sortedSymbols.begin(), t.sortedSymbols.end());
        return t;
    }();
    return built;
}

} // namespace

// Gives out the shared table itself and not a copy, so it is cheap to call repeatedly. The first
// call builds all three tables if nothing has done so yet. Iterating over the result gives
// keywords in no fixed order; a caller that shows them has to sort them.
const QHash<QString, QStringList> &keywordTable()
{
    return tables().keywords;
}

// What search() returns when there is nothing to search for. The order is written by hand and kept
// as it stands, unlike the sorted tables. The 30 names here also occur in the rows, but nothing
// enforces that: a name added only here would show up for an empty query, yet typing it would not
// find it and symbolCount() would leave it out.
const QStringList &defaultSymbols()
{
    // Built on the first call and independent of tables(), so an empty query gets its answer
    // without building the keyword tables.
    static const QStringList symbols{
        QStringLiteral("house"),      QStringLiteral("briefcase"),
        QStringLiteral("chevron.left.forwardslash.chevron.right"),
        QStringLiteral("envelope"),   QStringLiteral("safari"),
        QStringLiteral("music.note"), QStringLiteral("paintpalette"),
        QStringLiteral("doc.text"),   QStringLiteral("person.3"),
        QStringLiteral("video"),      QStringLiteral("gamecontroller"),
        QStringLiteral("book"),       QStringLiteral("chart.bar"),
        QStringLiteral("calendar"),   QStringLiteral("checklist"),
        QStringLiteral("folder"),     QStringLiteral("gearshape"),
        QStringLiteral("star"),       QStringLiteral("heart"),
        QStringLiteral("flame"),      QStringLiteral("leaf"),
        QStringLiteral("moon.stars"), QStringLiteral("sparkles"),
        QStringLiteral("bolt"),       QStringLiteral("globe"),
        QStringLiteral("camera"),     QStringLiteral("photo"),
        QStringLiteral("cart"),       QStringLiteral("dollarsign.circle"),
        QStringLiteral("graduationcap"),
    };
    return symbols;
}

// Counts distinct names, not slots: "house" is offered by both "home" and "house" and counts once.
// It needs the tables, so the first call may have to build them.
qsizetype symbolCount()
{
    return tables().sortedSymbols.size();
}

// Returns symbol names without repeats, best match first. Take the query "car" with a limit of 5,
// assuming it stays "car" in comparison form. The keyword itself gives "car", "car.fill" and
// "car.side"; the prefix pass then adds "car.2" from "car2" and the three symbols of "cards", and
// goes on to "cart". The cut at the end leaves the first five, the last of them "suit.club".
QStringList search(QStringView query, qsizetype limit)
{
    // Each comparison below uses this form and none goes back to the raw query, so spellings that
    // share a comparison form give the same result. Views made from q further down point into this
    // string, which therefore has to live until the end of the function.
    const QString q = NameRules::comparisonForm(query);
    // Tests the converted text, so a query that has nothing left in comparison form is treated
    // like one that was never typed. This comes before the check of the limit: the starter list is
    // returned whole, whatever limit the caller gives.
    if (q.isEmpty())
        return defaultSymbols();
    // Has to stand before the cut at the end. With a limit of -1 even an empty result would count
    // as too long there, and resize() does not accept a negative size. Returning here also saves
    // the passes when no symbol is wanted.
    if (limit <= 0)
        return {};

    // A reference, since copying would be of no use: the tables do not change after they are
    // built, and the passes only read them. The first query that gets this far may pay for
    // building them.
    const Tables &t = tables();
    QStringList result;
    // Holds the same names as result at each step. The set makes the test for repeats a single
    // hash lookup, while the list keeps the order of discovery, which a set could not do. Whoever
    // adds to one must add to the other, which is why the passes go through add().
    QSet<QString> present;
    // Appends the symbols it is given in their own order and leaves out those already found. As
    // each pass uses it, a symbol stays at the place of its closest match and a looser one can't
    // move it down or list it again.
    const auto add = [&](const QStringList &symbols) {
        for (const QString &symbol : symbols) {
            // For "car" the keyword itself has brought in "car.fill" before "car2" offers "car.2"
            // and "car.fill"; only "car.2" is new then, and "car.fill" keeps its second place.
            if (!present.contains(symbol)) {
                present.insert(symbol);
                result.append(symbol);
            }
        }
    };

    // The closest match goes first, so its symbols lead the result. It compares the whole query,
    // spaces included: "real estate" is found here as one keyword, before the pass over single
    // words gets to see "real" and "estate", neither of which is a keyword.
    if (const auto exact = t.keywords.constFind(q); exact != t.keywords.constEnd())
        add(*exact);
    // Serves a query that is still being typed: "calen" already reaches "calendar". The list is
    // walked from start to end, and its sorted order decides which of several matching keywords
    // comes first.
    for (const QString &keyword : t.sortedKeywords) {
        // A string starts with itself, so the first test leaves out the keyword that the pass
        // above has handled. Each keyword in the sorted list is also a key of the hash, so value()
        // finds its list here and does not fall back to an empty one.
        if (keyword != q && keyword.startsWith(q))
            add(t.keywords.value(keyword));
    }
    // Lets a name of several words find symbols for each of them. "work notes" is no keyword and
    // begins none, but "work" gives "briefcase", "briefcase.fill" and "building.2", and "notes"
    // then adds "note.text" and "note". Symbols of an earlier word rank above those of a later
    // one.
    for (const QStringView word : QStringView(q).tokenize(u' ', Qt::SkipEmptyParts)) {
        // A query of one word is its own only word, and the lookup of the whole query has dealt
        // with it already.
        if (word == QStringView(q))
            continue;
        // A word has to be a complete keyword here; beginnings of words are not tried, so the
        // "wor" in "wor notes" adds nothing in this pass. The copy made by toString() is there
        // because the hash is keyed by QString and not by a view.
        if (const auto found = t.keywords.constFind(word.toString()); found != t.keywords.constEnd())
            add(*found);
    }
    // Finds the query in the middle or at the end of a keyword, a weaker hint than a match at its
    // start, so it comes after the words. For "mail", the keyword "email" adds "paperplane", and
    // "email2" adds "envelope.open" and "envelope.badge"; the envelopes of "mail" itself are in
    // the result already.
    for (const QString &keyword : t.sortedKeywords) {
        // The first test leaves out what the earlier passes took, both the whole keyword and those
        // that begin with the query. Together with the prefix pass this visits each keyword that
        // contains the query once.
        if (!keyword.startsWith(q) && keyword.contains(q))
            add(t.keywords.value(keyword));
    }
    // One or two letters occur inside a great many symbol names and would flood the result with
    // chance hits, so names are searched from three characters on. The count is in characters and
    // not in code units. "qr" gives no symbols at all, as no keyword contains it, while "qrc"
    // reaches "qrcode.viewfinder".
    if (UnicodeText::characterCount(q) >= 3) {
        // The loosest pass, which makes symbols reachable by their own names when no keyword leads
        // to them: "chevron" is part of no keyword but finds
        // "chevron.left.forwardslash.chevron.right".
        for (const QString &symbol : t.sortedSymbols) {
            // The query may stand anywhere in the name, next to a dot or within a part: "heart"
            // finds "suit.heart.fill". The names separate their parts by dots and hold no spaces,
            // so a query of several words does not match here. The braces make a list of one, so
            // that this pass goes through the same test for repeats.
            if (symbol.contains(q))
                add({symbol});
        }
    }
    // The cut waits until all passes are done. They add in order of rank, so what falls off the
    // end is the weakest part of the result. The limit is at least 1 here, and a shorter result
    // must be left alone, as resize() would pad it with empty names.
    if (result.size() > limit)
        result.resize(limit);
    // May be empty when nothing matched. The starter list is not used as a fallback in that case,
    // so a caller can tell a query without matches from an empty one.
    return result;
}

} // namespace vorlune::SymbolSearch
