// What the builder writes for each section, read back from the file as
// written: the element order, the conditions, the reading rules and the
// prefixes the rewrite gives.
#include "telematic/TelematicFixture.h"

#include "platform/ZurError.h"

#include <QFileInfo>

using namespace zurtest;

namespace {

// Adds nothing to the inherited fixture and only gives these tests their own suite name; each test
// fills the form through the inherited helpers and reads back the text of one run.
class TTelBuilder : public TTelematicTest {};

// Converts each literal from UTF-8 and keeps the order of the initializer list, so expected lines
// with accented letters such as "FORLÌ" compare equal to the builder's QString output.
QStringList L(std::initializer_list<const char*> lines) {
  QStringList out;
  for (const char* l : lines)
    out << QString::fromUtf8(l);
  return out;
}

// --- Frontespizio -----------------------------------------------------------------

TEST_F(TTelBuilder, CoverPageWithOnlyCodeAndNameWritesOnlyTheMandatoryElements) {
  // Only the three boxes and IIRAPUNICO are set here, all to null; the fiscal code, name and
  // software identifier in the expectation are not set by this call.
  Front({{"LIRAPIK", QVariant()},
         {"LIRAPIR", QVariant()},
         {"LIRAPIS", QVariant()},
         {"IIRAPUNICO", QVariant()}});
  // Tests that set the boxes themselves queue a Yes answer in place of calling AgreeingBoxes.
  m_platform.AnswerMessage(TModalResult::Yes);
  const QString text = Run();
  // The expectation fixes the order of the mandatory elements: subject's fiscal code, non-person
  // name, the declarant's signature written as 0, and the software identifier last.
  EXPECT_EQ(
      Element(text, Q("ir:Frontespizio")),
      L({"<ir:Frontespizio>", "<sc:SoggettoFiscale>", "<sc:CodiceFiscale>97123450583</sc:CodiceFiscale>",
         "</sc:SoggettoFiscale>", "<ir:SoggettiDiversiDaPF>", "<ir:Denominazione>ISTITUTO</ir:Denominazione>",
         "</ir:SoggettiDiversiDaPF>", "<ir:FirmaDichiarazione>",
         "<ir:FirmaDichiarante>0</ir:FirmaDichiarante>", "</ir:FirmaDichiarazione>",
         "<ir:IdentificativoProdSoftware>09876543210</ir:IdentificativoProdSoftware>",
         "</ir:Frontespizio>"}));
}

// Traced on the expectation: the leading spaces go, the double quotes become single quotes, the
// letters are capitalised, and the degree sign and the Â are dropped, while the space before the Â
// survives, so the written name ends in one space.
TEST_F(TTelBuilder, NameIsCleanedCapitalisedAndWithoutDegreeSign) {
  Front({{"SIRAPDENOM", Q("  Istituto \"Enrico Fermi\" n°1 Â ")}});
  AgreeingBoxes();
  EXPECT_EQ(Element(Run(), Q("ir:Denominazione")),
            L({"<ir:Denominazione>ISTITUTO 'ENRICO FERMI' N1 </ir:Denominazione>"}));
}

// A name of spaces only still produces the element, written self-closed rather than left out.
TEST_F(TTelBuilder, EmptyNameStillWritesAnEmptyDenominazione) {
  Front({{"SIRAPDENOM", Q("   ")}});
  AgreeingBoxes();
  EXPECT_EQ(Element(Run(), Q("ir:Denominazione")), L({"<ir:Denominazione/>"}));
}

// A box holding "0" is a value and is written, while a null box writes nothing; the joined check
// also proves that IK is directly followed by IS, each line ending in CR LF.
TEST_F(TTelBuilder, ZeroBoxIsWrittenNullBoxIsLeftOut) {
  Front({{"LIRAPIK", Q("0")}, {"LIRAPIR", QVariant()}, {"LIRAPIS", Q("0")}});
  m_platform.AnswerMessage(TModalResult::Yes);
  const QString text = Run();
  EXPECT_TRUE(text.contains(Q("<ir:CasellaIK>0</ir:CasellaIK>\r\n<ir:CasellaIS>0</ir:CasellaIS>\r\n")));
  EXPECT_FALSE(text.contains(Q("CasellaIR")));
}

// With the corrective flag at 1, only Correttiva is written, even though both integrative fields
// are set.
TEST_F(TTelBuilder, CorrectiveWinsOverIntegrative) {
  Front({{"LIRAPCORRTERMINI", Q("1")}, {"SIRAPDICHINTEGRATIVA", Q("1")}, {"LIRAPDICHINTART2DPR322", Q("1")}});
  m_platform.AnswerMessage(TModalResult::Yes);
  EXPECT_EQ(Element(Run(), Q("ir:TipoDichiarazione")),
            L({"<ir:TipoDichiarazione>", "<ir:Correttiva>1</ir:Correttiva>", "</ir:TipoDichiarazione>"}));
}

// The integrative text "2" is written as it stands once the corrective flag is "0".
TEST_F(TTelBuilder, IntegrativeTypeWhenNotCorrective) {
  Front({{"LIRAPCORRTERMINI", Q("0")}, {"SIRAPDICHINTEGRATIVA", Q("2")}});
  m_platform.AnswerMessage(TModalResult::Yes);
  EXPECT_EQ(Element(Run(), Q("ir:TipoDichiarazione")),
            L({"<ir:TipoDichiarazione>", "<ir:Integrativa>2</ir:Integrativa>", "</ir:TipoDichiarazione>"}));
}

// Month 3 and year 2024 give "032024": a two-digit month followed by the four-digit year; the town
// is capitalised and keeps its accent.
TEST_F(TTelBuilder, DomicileChangeDateIsMonthAndYear) {
  // The form keeps month and year; the cover page turns them into the date.
  Front({{"IIRAPANNODF", 2024}, {"IIRAPMESEDF", 3}, {"SIRAPCOMUNEDF", Q("forlì")}});
  AgreeingBoxes();
  EXPECT_EQ(Element(Run(), Q("sc:DomicilioFiscale")),
            L({"<sc:DomicilioFiscale>", "<sc:Comune>FORLÌ</sc:Comune>",
               "<sc:DataVariazione>032024</sc:DataVariazione>", "</sc:DomicilioFiscale>"}));
}

// The auditor's code is trimmed but not capitalised, unlike the signatory's code; "X" in the
// attestation field becomes 1 and the stored "0" becomes a written 0.
TEST_F(TTelBuilder, AuditorWithOnlyFiscalCodeHasNoSoggettoAndFollowsTheSignature) {
  // An unticked signature box of the frame stores "0": no signature.
  Front({{"SIRAPCODFISCONTRCONTABILE2", Q(" bncgpp80a01h501e ")},
         {"SIRAPFIRMAATTEST2", Q("X")},
         {"SIRAPFIRMAINCCONTRCONTABILE2", Q("0")},
         {"SIRAPFIRMADICHIARANTE", Q("0")}});
  AgreeingBoxes();
  const QStringList firma = Element(Run(), Q("ir:FirmaDichiarazione"));
  // Only the last seven lines are compared, so nothing that comes earlier in the signature group
  // affects this test; the assertion stops it before comparing a shorter list.
  ASSERT_GE(firma.size(), 7);
  EXPECT_EQ(
      firma.mid(firma.size() - 7),
      L({"<ir:FirmaDichiarante>0</ir:FirmaDichiarante>", "<ir:FirmaRevisore>",
         "<ir:CodiceFiscale>bncgpp80a01h501e</ir:CodiceFiscale>",
         "<ir:FirmaDichiarante>0</ir:FirmaDichiarante>", "<ir:FirmaAttestazione>1</ir:FirmaAttestazione>",
         "</ir:FirmaRevisore>", "</ir:FirmaDichiarazione>"}));
}

// The supplier type "01" is written as the integer 1.
TEST_F(TTelBuilder, SupplierTypeTextBecomesAnInteger) {
  Front({{"SIRAPTIPOFORNITORE", Q("01")}, {"SIRAPCODFISFORNITORE", Q("01234567897")}});
  AgreeingBoxes();
  // The builder ends lines with CR LF, so splitting on that sequence gives one entry per written
  // line.
  const QStringList lines = Run().split(Q("\r\n"));
  ASSERT_GT(lines.size(), 12);
  // The first twelve lines fix the header: the XML declaration, the message with its four
  // namespaces, the supplier's code indented by six spaces, the supply code IRA25, the declaration
  // numbered "00001", and the cover page opening on the twelfth line.
  EXPECT_EQ(
      lines.mid(0, 12),
      L({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
         "<tm:Messaggio xmlns:tm=\"www.agenziaentrate.gov.it:specificheTecniche:telent:v1\" "
         "xmlns:cm=\"urn:www.agenziaentrate.gov.it:specificheTecniche:common\" "
         "xmlns:ir=\"urn:www.agenziaentrate.gov.it:specificheTecniche:sco:ira\" "
         "xmlns:sc=\"urn:www.agenziaentrate.gov.it:specificheTecniche:sco:common\">",
         "<tm:Intestazione>", "      <tm:CodiceFiscaleFornitore>01234567897</tm:CodiceFiscaleFornitore>",
         "</tm:Intestazione>", "<tm:Contenuto CodiceFornitura=\"IRA25\">", "<ir:Fornitura>",
         "<ir:Intestazione>", "<ir:TipoFornitore>1</ir:TipoFornitore>", "</ir:Intestazione>",
         "<ir:Dichiarazione identificativo=\"00001\">", "<ir:Frontespizio>"}));
}

// A surname and a role code alone do not produce the signatory group.
TEST_F(TTelBuilder, SignatoryGroupOnlyWithTheSignatoryCode) {
  Front({{"SIRAPCOGNOME", Q("Rossi")}, {"SIRAPCODCARICA", Q("1")}});
  AgreeingBoxes();
  EXPECT_FALSE(Run().contains(Q("DatiSottoscrittore")));
  // The second call keeps the surname and role from the first, as the expected group shows, and
  // adds the signatory's code, which is then capitalised.
  Front({{"SIRAPCODFISRAPFIRMATARIO", Q("rssmra70a01h501s")},
         {"SIRAPTELEFONO", Q("06 1234")},
         {"SIRAPDICHDIVCONTTELCELL", Q("333")}});
  const QString text = Run();
  // Sesso is written as 0 although no sex was set, and the group's telephone comes from the mobile
  // field.
  EXPECT_EQ(Element(text, Q("ir:DatiSottoscrittore")),
            L({"<ir:DatiSottoscrittore>", "<ir:CodiceFiscale>RSSMRA70A01H501S</ir:CodiceFiscale>",
               "<ir:CodiceCarica>1</ir:CodiceCarica>", "<ir:DatiAnagrafici>",
               "<sc:Cognome>ROSSI</sc:Cognome>", "<sc:Sesso>0</sc:Sesso>", "</ir:DatiAnagrafici>",
               "<ir:Telefono>333</ir:Telefono>", "</ir:DatiSottoscrittore>"}));
  // Only the first telephone, the taxpayer's, is of the common types.
  EXPECT_TRUE(text.contains(Q("<sc:Telefono>06 1234</sc:Telefono>")));
}

// --- Quadro IK ------------------------------------------------------------------------

TEST_F(TTelBuilder, QuadroIKWithOnlyTheValueOfProduction) {
  // A single value nests three levels deep; the summary flag at "0" adds no element of its own.
  Quadro(m_dati.cdsQuadroIK, {{"FIKVALIRAP5", 1200}, {"LIKMODRIEPILOGO", Q("0")}});
  AgreeingBoxes();
  EXPECT_EQ(Element(Run(), Q("ir:QuadroIK")),
            L({"<ir:QuadroIK>", "<ir:PrimoModulo>", "<ir:AmministrazioniAttIstituzionali>",
               "<ir:ValoreProduzione>1200</ir:ValoreProduzione>", "</ir:AmministrazioniAttIstituzionali>",
               "</ir:PrimoModulo>", "</ir:QuadroIK>"}));
}

TEST_F(TTelBuilder, QuadroIKTotalAloneAndNegativeAmounts) {
  // "1500,50" is read with a decimal comma and rounded to the whole number 1501, and "-7" keeps
  // its sign.
  Quadro(m_dati.cdsQuadroIK, {{"FIKVALIRAP11", Q("1500,50")}, {"FIKVALIRAP25", Q("-7")}});
  AgreeingBoxes();
  EXPECT_EQ(Element(Run(), Q("ir:PrimoModulo")),
            L({"<ir:PrimoModulo>", "<ir:AmministrazioniAttCommerciali>", "<ir:TotalePositivi>",
               "<ir:Totale>1501</ir:Totale>", "</ir:TotalePositivi>", "</ir:AmministrazioniAttCommerciali>",
               "<ir:AmministrazioniProdAgricoli>", "<ir:ValoreProduzioneNetta>-7</ir:ValoreProduzioneNetta>",
               "</ir:AmministrazioniProdAgricoli>", "</ir:PrimoModulo>"}));
}

// With no sections filled, IK and IS are left out, but IR is always written with a self-closed
// first module.
TEST_F(TTelBuilder, NoQuadriStillWritesAnEmptyQuadroIR) {
  AgreeingBoxes();
  EXPECT_EQ(Element(Run(), Q("ir:DatiContabili")),
            L({"<ir:DatiContabili>", "<ir:QuadroIR>", "<ir:PrimoModulo/>", "</ir:QuadroIR>",
               "</ir:DatiContabili>"}));
}

// --- Quadro IR --------------------------------------------------------------------------

TEST_F(TTelBuilder, RegionalBlocksSkipTheEmptyOnesAndKeepTheirOrder) {
  // Row 01 has its code and rate-type trimmed, and the rate "8,5" keeps its decimal comma, unlike
  // amounts, which are whole numbers; row 02 is empty and is skipped, while row 03 has only a code
  // and is still written second.
  Quadro(m_dati.cdsQuadroIR, {{"SIRCODREGIONE01", Q(" 12 ")},
                              {"FIRBASEIMP01", 1000},
                              {"SIRAGEREGIONE01", Q(" A ")},
                              {"FIRALIQUOTA01", Q("8,5")},
                              {"FIRDEDREG1", 10},
                              {"FIRIMPLORDA01", 85},
                              {"SIRCODREGIONE03", Q("5")},
                              {"FIRRISALLSOC", 100},
                              {"FIRFIRCREDIMPRAS", 40},
                              {"FIR27", 3}});
  AgreeingBoxes();
  EXPECT_EQ(
      Element(Run(), Q("ir:PrimoModulo")),
      L({"<ir:PrimoModulo>", "<ir:RipartizioneBaseImp>", "<ir:RipartizioneRegionale>",
         "<ir:CodiceRegione>12</ir:CodiceRegione>", "<ir:BaseImponibile>1000</ir:BaseImponibile>",
         "<ir:CodiceAliquota>A</ir:CodiceAliquota>", "<ir:Aliquota>8,5</ir:Aliquota>",
         "<ir:DeduzioneRegionale>10</ir:DeduzioneRegionale>", "<ir:ImpostaLorda>85</ir:ImpostaLorda>",
         "</ir:RipartizioneRegionale>", "<ir:RipartizioneRegionale>",
         "<ir:CodiceRegione>5</ir:CodiceRegione>", "</ir:RipartizioneRegionale>", "</ir:RipartizioneBaseImp>",
         "<ir:VersamentoImposta>", "<ir:RiscattoAlloggiSociali>40</ir:RiscattoAlloggiSociali>",
         "<ir:ImportoDebito>3</ir:ImportoDebito>", "</ir:VersamentoImposta>", "</ir:PrimoModulo>"}));
}

// Nine rows fill the form; a row without a region code is left out of the
// file. More than nine are refused (TTelRun.TenRegionalRowsAreNeverWrittenAsNine).
TEST_F(TTelBuilder, NineRegionalRowsAndAnEmptyCodeIsLeftOut) {
  // The third argument is set on every call, giving nine records; row 2's code is a single space,
  // which counts as empty.
  for (int i = 1; i <= 9; ++i)
    Quadro(m_dati.cdsQuadroIRVar,
           {{"SIRCODREGIONE", i == 2 ? Q(" ") : QString::number(i)}, {"FIRIMPOSTA", i}}, true);
  AgreeingBoxes();
  const QString text = Run();
  // Nine rows minus the blank one give eight groups.
  EXPECT_EQ(text.count(Q("<ir:RipartizioneRegionaleRetrib>")), 8);
  EXPECT_TRUE(text.contains(Q("<ir:CodiceRegione>9</ir:CodiceRegione>")));
  EXPECT_FALSE(text.contains(Q("<ir:CodiceRegione>2</ir:CodiceRegione>")));
}

TEST_F(TTelBuilder, RegionCodeThatIsNotANumberStopsTheRunAndWritesNothing) {
  // "1a" cannot be read as a region number.
  Quadro(m_dati.cdsQuadroIR, {{"SIRCODREGIONE02", Q("1a")}});
  AgreeingBoxes();
  // A path under the fixture's root, so the test can check afterwards that nothing was written
  // there.
  const QString path = m_root.filePath(Q("bad.xml"));
  try {
    m_modulo.CreaFileTelematico(path);
    FAIL() << "no error";
  } catch (const EZurError& e) {
    // The error message names both the field and the offending value in single quotes.
    EXPECT_TRUE(e.message().contains(Q("SIRCODREGIONE02"))) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(Q("'1a'")));
  }
  // Checked after the catch: the failed run leaves no file at the path.
  EXPECT_FALSE(QFileInfo::exists(path));
}

// --- Quadro IS ------------------------------------------------------------------------------

TEST_F(TTelBuilder, QuadroISFirstBlocksGateTheOthers) {
  // Only the deduction (with -5 keeping its sign) and the revocation reach the file; the other
  // five fields set here write nothing.
  Quadro(m_dati.cdsQuadroIS, {{"SIS25_1", Q("B")},
                              {"IIS37_SEZ03", 2},
                              {"SIS37_ATECO04", Q("85.31")},
                              {"LIS35_OPZIONE", Q("2")},
                              {"LIS36_REVOCA", Q("1")},
                              {"FIS01_2", -5},
                              {"FIS85_4P", -9}});
  AgreeingBoxes();
  EXPECT_EQ(Element(Run(), Q("ir:QuadroIS")),
            L({"<ir:QuadroIS>", "<ir:PrimoModulo>", "<ir:DeduzioniArt11>",
               "<ir:DeduzioneContributiAss>-5</ir:DeduzioneContributiAss>", "</ir:DeduzioniArt11>",
               "<ir:Opzioni>", "<ir:AmministrazioniEntiPubblici>", "<ir:Revoca>1</ir:Revoca>",
               "</ir:AmministrazioniEntiPubblici>", "</ir:Opzioni>", "</ir:PrimoModulo>", "</ir:QuadroIS>"}));
}

TEST_F(TTelBuilder, QuadroISListsAndStateAid) {
  // Section field 05 pairs with the code field ATECO06, and section 01 without a code still writes
  // a Sezione; the aid year set here writes nothing in AiutiDiStato.
  Quadro(m_dati.cdsQuadroIS, {{"SIS22_1", Q("A")},
                              {"SIS28_1", Q("C")},
                              {"FIS30_1", 7},
                              {"IIS37_SEZ01", 1},
                              {"IIS37_SEZ05", 3},
                              {"SIS37_ATECO06", Q(" 85 ")},
                              {"FISXCREDRIC2", 500},
                              {"SISXCODFISCED2", Q("X")},
                              {"FISXIQUOGEIE3", 4},
                              {"SISXICFCGEIE3", Q("GEIE")},
                              {"FIS201BG_ANNO", 2023},
                              {"SIS202IU_CF1", Q("CF1")}});
  AgreeingBoxes();
  const QString text = Run();
  // Each goods type opens its own Disallineamenti entry in field order, and the amount in field 30
  // goes to the second entry.
  EXPECT_EQ(Element(text, Q("ir:DisallFusioneScissione")),
            L({"<ir:DisallFusioneScissione>", "<ir:Disallineamenti>", "<ir:TipoBeni>A</ir:TipoBeni>",
               "</ir:Disallineamenti>", "<ir:Disallineamenti>", "<ir:TipoBeni>C</ir:TipoBeni>",
               "<ir:DifferenzaImpostaSostitutiva>7</ir:DifferenzaImpostaSostitutiva>",
               "</ir:Disallineamenti>", "</ir:DisallFusioneScissione>"}));
  EXPECT_EQ(Element(text, Q("ir:CodiciAtt")),
            L({"<ir:CodiciAtt>", "<ir:CodiceAttivita>", "<ir:Sezione>1</ir:Sezione>", "</ir:CodiceAttivita>",
               "<ir:CodiceAttivita>", "<ir:Sezione>3</ir:Sezione>", "<ir:Valore>85</ir:Valore>",
               "</ir:CodiceAttivita>", "</ir:CodiciAtt>"}));
  EXPECT_EQ(Element(text, Q("ir:OperazioniStraordinarie")),
            L({"<ir:OperazioniStraordinarie>", "<ir:CreditoRicevuto>", "<ir:CfCedente>X</ir:CfCedente>",
               "<ir:Importo>500</ir:Importo>", "</ir:CreditoRicevuto>", "</ir:OperazioniStraordinarie>"}));
  // The fiscal code of an EEIG keeps the declaration's prefix.
  EXPECT_EQ(Element(text, Q("ir:Geie")),
            L({"<ir:Geie>", "<ir:DatiGeie>", "<ir:CodiceFiscale>GEIE</ir:CodiceFiscale>",
               "<ir:Quota>4</ir:Quota>", "</ir:DatiGeie>", "</ir:Geie>"}));
  // Without aid code and type the group starts with the single-enterprise codes.
  EXPECT_EQ(Element(text, Q("ir:AiutiDiStato")),
            L({"<ir:AiutiDiStato>", "<ir:CodFiscaleImpresaUnica>CF1</ir:CodFiscaleImpresaUnica>",
               "</ir:AiutiDiStato>"}));
}

TEST_F(TTelBuilder, StateAidYearIsShortenedFrom2001On) {
  // The year 2023 is written as 23, and the postcode keeps its leading zeros.
  Quadro(m_dati.cdsQuadroIS,
         {{"FIS201BG_TIPOAIUTO", 1}, {"FIS201BG_ANNO", 2023}, {"SIS201DP_CAP", Q("00100")}});
  AgreeingBoxes();
  QString text = Run();
  EXPECT_TRUE(
      text.contains(Q("<ir:TipoAiuto>1</ir:TipoAiuto>\r\n<ir:Anno>23</ir:Anno>\r\n<sc:Cap>00100</sc:Cap>")))
      << text.toStdString();
  // A year below 2001, such as 99, is written unchanged.
  Quadro(m_dati.cdsQuadroIS, {{"FIS201BG_ANNO", 99}});
  text = Run();
  EXPECT_TRUE(text.contains(Q("<ir:Anno>99</ir:Anno>")));
  // The aid's dates are day counts: 0 is no date (not 30/12/1899).
  Quadro(m_dati.cdsQuadroIS, {{"FIS201DP_DATAINIZIO", 0}, {"FIS201DP_DATAFINE", 45292}});
  text = Run();
  EXPECT_FALSE(text.contains(Q("DataInizio"))) << text.toStdString();
  EXPECT_TRUE(text.contains(Q("<ir:DataFine>01012024</ir:DataFine>"))) << text.toStdString();
}

TEST_F(TTelBuilder, ClearedZoneCodeWritesNoZoneItem) {
  // An empty code for zone 80 writes no item for that zone; in zone 82 the rate code "B " keeps
  // its trailing space.
  Quadro(m_dati.cdsQuadroIS, {{"SISXIVCODZFU80", Q("")},
                              {"SISXIVCODZFU82", Q("7")},
                              {"SISXIVCODREG82", Q("12")},
                              {"SISXIVCODALI82", Q("B ")},
                              {"FISXIVDIFFCOL82", 9}});
  AgreeingBoxes();
  EXPECT_EQ(Element(Run(), Q("ir:ZoneFrancheUrbane")),
            L({"<ir:ZoneFrancheUrbane>", "<ir:DatiZfu>", "<ir:CodiceZfu>7</ir:CodiceZfu>",
               "<ir:CodiceRegione>12</ir:CodiceRegione>", "<ir:CodiceAliquota>B </ir:CodiceAliquota>",
               "<ir:Differenza>9</ir:Differenza>", "</ir:DatiZfu>", "</ir:ZoneFrancheUrbane>"}));
}

// --- what a clerk types ----------------------------------------------------------------------

TEST_F(TTelBuilder, TypedTextReachesTheFileAsTypedAndWellFormed) {
  // The value mixes markup characters, quotes, text that looks like element prefixes, accented
  // letters, the euro sign, a control character and a CR LF.
  const QString tricky = Q("<b>\"Ca' d'Oro\" & ir:sc:ir:/x ir:Email> àèìòù €\x01\r\n");
  Front({{"SIRAPSTATO", tricky}, {"SIRAPEMAIL", Q("a&b@x.it")}, {"SIRAPPARTITAIVA", Q("><ir:Fax>")}});
  AgreeingBoxes();
  const QString text = Run();
  // The characters <, > , " and & are escaped while apostrophes, accents and the euro sign stay;
  // the control character and the trailing CR LF are dropped, and the "ir:sc:" text inside the
  // value is left as typed.
  EXPECT_TRUE(text.contains(
      Q("<ir:Stato>&lt;b&gt;&quot;Ca' d'Oro&quot; &amp; ir:sc:ir:/x ir:Email&gt; àèìòù €</ir:Stato>")))
      << text.toStdString();
  // "&amp;" stays lower case while the rest is capitalised, so the text is capitalised before it
  // is escaped.
  EXPECT_TRUE(text.contains(Q("<sc:Email>A&amp;B@X.IT</sc:Email>")));
  EXPECT_TRUE(text.contains(Q("<ir:PartitaIVA>&gt;&lt;ir:Fax&gt;</ir:PartitaIVA>")));
}

} // namespace
