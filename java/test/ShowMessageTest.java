import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;

class ShowMessageTest {
  @Test
  void answerSequenceIsUsedInOrderAndTheLastRepeats() {
    String[][] cases = {
      {null, "7", "7", "7"},
      {"", "7", "7", "7"},
      {"yes", "6", "6", "6"},
      {"no", "7", "7", "7"},
      {"yes,no", "6", "7", "7"},
      {"no, yes", "7", "6", "6"},
      {"YES", "6", "6", "6"},
    };
    for (String[] c : cases) {
      for (int n = 0; n < 3; n++) {
        assertEquals(Integer.parseInt(c[n + 1]), NbCapi.scriptedAnswer(c[0], n),
            "sequence " + c[0] + " answer " + n);
      }
    }
  }

  @Test
  void messagesWithoutAQuestionAreAcknowledged() {
    assertEquals(NbCapi.IDOK, NbCapi.showMessage("caption", "text", NbCapi.MB_ICONSTOP));
  }
}
