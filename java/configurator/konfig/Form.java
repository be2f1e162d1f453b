package konfig;

import java.awt.Font;
import java.awt.GridBagConstraints;
import java.awt.Insets;
import javax.swing.JComponent;
import javax.swing.JLabel;
import javax.swing.JPanel;

/** Lays out a page's form in a grid bag: headings, and rows of a label with its widgets. */
public final class Form {
  private final JPanel panel;
  private int row;
  private final java.util.Map<Integer, String> headers = new java.util.HashMap<>();  // by column

  /** `panel` must have a GridBagLayout. */
  public Form(JPanel panel) {
    this.panel = panel;
  }

  /** A bold heading over the rows that follow. */
  public void heading(String key) {
    JLabel h = new JLabel(Texts.get(key));
    h.setFont(h.getFont().deriveFont(Font.BOLD));
    GridBagConstraints c = at(0);
    c.gridwidth = GridBagConstraints.REMAINDER;
    c.insets = new Insets(row == 0 ? 0 : 12, 2, 4, 2);
    panel.add(h, c);
    row++;
    headers.clear();
  }

  /**
   * A label (its mnemonic focuses the first widget) and the widgets, left to
   * right; the label. Widgets are named for screen readers as {@link #row(JComponent,
   * JComponent...)} names them.
   */
  public JLabel row(String key, JComponent... widgets) {
    JLabel label = Texts.label(key, widgets.length > 0 ? focusable(widgets[0]) : null);
    row(label, widgets);
    return label;
  }

  /**
   * A row led by a component the page made (a label of a number, a check
   * box). Each input is named for screen readers by the row's lead and its
   * column: the label just before it in the row, else the column's heading
   * (a row of {@link #cells} labels), else its place when the row holds
   * several.
   */
  public void row(JComponent lead, JComponent... widgets) {
    panel.add(lead, at(0));
    String name = lead instanceof JLabel ? AccessibleNames.text((JLabel) lead)
        : lead instanceof javax.swing.AbstractButton ? ((javax.swing.AbstractButton) lead).getText()
        : null;
    int inputs = 0;
    for (JComponent w : widgets) {
      if (w != null && !(w instanceof JLabel)) inputs++;
    }
    int place = 0;
    for (int i = 0; i < widgets.length; i++) {
      JComponent w = widgets[i];
      if (w == null || w instanceof JLabel) continue;
      place++;
      String column = i > 0 && widgets[i - 1] instanceof JLabel
          ? AccessibleNames.text((JLabel) widgets[i - 1]) : headers.get(i + 1);
      if (column == null && inputs > 1) column = String.valueOf(place);
      AccessibleNames.cell(w, name, column);
    }
    place(widgets);
  }

  /** Widgets without a label of their own, from column 1; a row of labels heads the columns. */
  public void cells(JComponent... widgets) {
    boolean heading = widgets.length > 0;
    for (JComponent w : widgets) heading &= w instanceof JLabel;
    if (heading) {
      headers.clear();
      for (int i = 0; i < widgets.length; i++) headers.put(i + 1, AccessibleNames.text((JLabel) widgets[i]));
    }
    place(widgets);
  }

  private void place(JComponent... widgets) {
    for (int i = 0; i < widgets.length; i++) {
      if (widgets[i] == null) continue;
      GridBagConstraints c = at(i + 1);
      panel.add(widgets[i], c);
    }
    row++;
  }

  /** A cell spanning the rest of the row. */
  public void wide(JComponent widget) {
    GridBagConstraints c = at(0);
    c.gridwidth = GridBagConstraints.REMAINDER;
    c.fill = GridBagConstraints.HORIZONTAL;
    panel.add(widget, c);
    row++;
  }

  /** The widget a label's mnemonic focuses: in a {@link #line}, its first one. */
  static JComponent focusable(JComponent w) {
    if (w instanceof JPanel && w.getComponentCount() > 0 && w.getComponent(0) instanceof JComponent) {
      return (JComponent) w.getComponent(0);
    }
    return w;
  }

  /** Widgets side by side in one cell (a file name with its buttons). */
  public static JPanel line(JComponent... widgets) {
    JPanel p = new JPanel(new java.awt.FlowLayout(java.awt.FlowLayout.LEFT, 4, 0));
    for (JComponent w : widgets) p.add(w);
    return p;
  }

  private GridBagConstraints at(int column) {
    GridBagConstraints c = new GridBagConstraints();
    c.gridx = column;
    c.gridy = row;
    c.anchor = GridBagConstraints.WEST;
    c.insets = new Insets(2, 2, 2, 6);
    return c;
  }
}
